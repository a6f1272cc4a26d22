#include "check/byte_walk.h"

#include "text/sjis.h"
#include "text/utf8.h"

namespace kivo {

namespace {

// The findings that bytes of another character set bring about, and that
// the finding naming it stands for.
constexpr Kind kCharacterKinds[] = {Kind::LeadCr,     Kind::LeadLf,     Kind::LeadEof,
                                    Kind::BadTrail,   Kind::Unassigned, Kind::UnassignedByte,
                                    Kind::UserDefined, Kind::PastedUtf8};
constexpr Kind kLineEndKinds[] = {Kind::LfAlone, Kind::CrOther,    Kind::CrAtEnd,
                                  Kind::Nul,     Kind::FinalCtrlZ, Kind::NoRecords};

}  // namespace

ByteWalk::ByteWalk(const Cp932Table& table, FileFindings* findings)
    : table_(table), findings_(findings) {}

void ByteWalk::add(Kind kind, Position p, int64_t a, int64_t b) {
  findings_->add({.kind = kind, .line = p.line, .column = p.column, .a = a, .b = b});
}

void ByteWalk::not_sjis(Kind kind, Position p, int64_t a, int64_t b) {
  if (sjis_failures_++ == 0) first_failure_ = p;
  add(kind, p, a, b);
}

void ByteWalk::utf8_step(uint8_t b) {
  if (held_count_ == 0 && b < 0x80) return;
  held_[held_count_++] = b;
  uint32_t cp = 0;
  int r = decode_utf8(held_, static_cast<size_t>(held_count_), &cp);
  if (r < 0) return;
  if (r == 0) {
    utf8_ok_ = false;
    return;
  }
  if (r > 1) utf8_multi_ = true;
  held_count_ = 0;
}

// The byte after a lead byte, which kivo takes as its trail whatever it is.
void ByteWalk::after_lead(uint8_t b, int64_t offset) {
  const uint8_t lead = static_cast<uint8_t>(lead_);
  lead_ = -1;
  if (b == '\r') return not_sjis(Kind::LeadCr, lead_at_, lead);
  if (b == '\n') {
    not_sjis(Kind::LeadLf, lead_at_, lead);
    start_line(line_ + 1, offset + 1);
    return;
  }
  if (!is_trail(b)) return not_sjis(Kind::BadTrail, lead_at_, lead, b);
  const uint16_t code = static_cast<uint16_t>(lead << 8 | b);
  if (is_user_defined(code)) return add(Kind::UserDefined, lead_at_, code, table_.unicode_of(code));
  if (!table_.assigned(code)) not_sjis(Kind::Unassigned, lead_at_, code);
}

// The bytes that need no look: one-byte characters but CR, LF, NUL and ^Z,
// and double-byte characters of code page 932 outside the user-defined area,
// with the CR LF pairs between them. Returns where the first other byte
// stands. REQUIRES: nothing pending, UTF-8 already ruled out.
// Passes the characters that need no look (see Cp932Table::plain_prefix)
// and the CR LF pairs between them. Returns where the first other byte
// stands. REQUIRES: nothing pending, UTF-8 already ruled out.
size_t ByteWalk::pass_plain(std::span<const uint8_t> bytes, size_t i, int64_t offset) {
  const uint8_t* p = bytes.data();
  const size_t n = bytes.size();
  for (;;) {
    i += table_.plain_prefix(p + i, n - i);
    if (i + 1 < n && p[i] == '\r' && p[i + 1] == '\n') {
      i += 2;
      start_line(line_ + 1, offset + static_cast<int64_t>(i));
      continue;
    }
    return i;
  }
}

void ByteWalk::walk(std::span<const uint8_t> bytes, int64_t offset) {
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (!utf8_ok_ && lead_ < 0 && !cr_pending_ && offset + static_cast<int64_t>(i) >= 2) {
      const size_t j = pass_plain(bytes, i, offset);
      if (j > i) prev_ = bytes[j - 1];
      i = j;
      if (i == bytes.size()) break;
    }
    const uint8_t b = bytes[i];
    const int64_t pos = offset + static_cast<int64_t>(i);
    if (pos < 2) head_[pos] = b;
    if (utf8_ok_) utf8_step(b);
    if (b == 0) {
      if (nul_even_ + nul_odd_ == 0) first_nul_ = at(pos);
      ++(pos % 2 == 0 ? nul_even_ : nul_odd_);
    }
    last_at_ = at(pos);
    if (lead_ >= 0) {
      after_lead(b, pos);
      prev_ = b;
      continue;
    }
    if (cr_pending_) {
      cr_pending_ = false;
      if (b != '\n') add(Kind::CrOther, cr_at_, b);
    }
    if (b == '\r') {
      cr_pending_ = true;
      cr_at_ = at(pos);
    } else if (b == '\n') {
      if (prev_ != '\r') add(Kind::LfAlone, at(pos));
      start_line(line_ + 1, pos + 1);
    } else if (b == 0) {
      add(Kind::Nul, at(pos));
    } else if (is_lead(b)) {
      lead_ = b;
      lead_at_ = at(pos);
    } else if (!table_.assigned(b)) {
      not_sjis(Kind::UnassignedByte, at(pos), b);
    }
    prev_ = b;
  }
  bytes_ += static_cast<int64_t>(bytes.size());
}

void ByteWalk::finish() {
  if (lead_ >= 0) not_sjis(Kind::LeadEof, lead_at_, lead_);
  if (cr_pending_) add(Kind::CrAtEnd, cr_at_);
  if (bytes_ > 0 && prev_ == 0x1A && lead_ < 0) add(Kind::FinalCtrlZ, last_at_);
  if (held_count_ > 0) utf8_ok_ = false;
  judge_character_set();
}

void ByteWalk::judge_character_set() {
  const int64_t nuls = nul_even_ + nul_odd_;
  const bool bom = bytes_ >= 2 && ((head_[0] == 0xFF && head_[1] == 0xFE) ||
                                   (head_[0] == 0xFE && head_[1] == 0xFF));
  // Text of one- and two-byte characters in UTF-16: every second byte NUL,
  // nearly all on one side.
  const bool interleaved = bytes_ >= 4 && nuls * 4 >= bytes_ &&
                           (nul_even_ > nul_odd_ ? nul_even_ : nul_odd_) * 10 >= nuls * 9;
  if (bom || interleaved) {
    if (bom) {
      add(Kind::Utf16Bom, {1, 1});
    } else {
      add(Kind::Utf16Nuls, first_nul_, nuls);
    }
    for (Kind k : kCharacterKinds) findings_->drop(k);
    for (Kind k : kLineEndKinds) findings_->drop(k);
    return;
  }
  if (utf8_ok_ && utf8_multi_ && sjis_failures_ > 0) {
    add(Kind::Utf8, first_failure_, sjis_failures_);
    for (Kind k : kCharacterKinds) findings_->drop(k);
  }
}

}  // namespace kivo
