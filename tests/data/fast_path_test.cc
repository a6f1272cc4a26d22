// The bulk paths of the data layer against the byte by byte rules. Thousands
// of random small inputs, rich in CR, LF, marks, blanks, lead bytes, bytes
// that are trail bytes elsewhere and NUL, are read through every operation,
// on memory streams and on file streams whose reads are a few bytes long (so
// that refills and new buffer runs fall everywhere). Each result, each byte
// written and the position the stream is left at must equal what a plain
// reading of the rules in the data-layer headers gives; the reading is
// written out below, one byte at a time.
#include <gtest/gtest.h>
#include <string.h>
#include <unistd.h>

#include <initializer_list>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "options/options.h"
#include "data/byte_stream.h"
#include "data/field_positioning.h"
#include "data/line_reading.h"
#include "data/plain_lines.h"
#include "data/record_scan.h"
#include "data/record_table.h"
#include "output/other_files.h"
#include "output/record_output.h"
#include "support/byte_rules.h"
#include "support/run_state.h"
#include "text/sjis.h"

namespace kivo {
namespace {

using test::file_stream;
using test::Ref;
using test::ref_classify;
using test::ref_read_char;
using test::ref_skip_line;

// ---- The rules, one byte at a time ------------------------------------------

void ref_copy_line(Ref& r, std::string& out) {
  for (;;) {
    int b = r.get();
    if (b == kEof) break;
    if (b == '\r') {
      r.get();
      break;
    }
    out += static_cast<char>(b);
  }
  out += "\r\n";
}

void ref_copy_columns(Ref& r, std::string& out, int n) {
  int count = 0;
  int held = kEof;
  while (count < n) {
    int b = r.get();
    if (b == kEof) {
      out += "\r\n";
      return;
    }
    if (held != kEof) {
      out += static_cast<char>(held);
      out += static_cast<char>(b);
      held = kEof;
      ++count;
    } else if (is_lead(static_cast<uint8_t>(b))) {
      held = b;
      ++count;
    } else if (b == '\r') {
      r.get();
      out += "\r\n";
      return;
    } else {
      out += static_cast<char>(b);
      ++count;
    }
  }
  ref_skip_line(r);
  out += "\r\n";
}

bool is_blank_code(int c) { return c == ' ' || c == '\t'; }

bool ref_position_field(Ref& r, int n, uint16_t sep) {
  for (int i = 1; i < n;) {
    int c = ref_read_char(r);
    if (c == kEof) return false;
    if (c == '\r') {
      r.get();
      return false;
    }
    if (sep == 0 && is_blank_code(c)) {
      int b;
      do {
        b = r.get();
      } while (is_blank_code(b));
      if (b == kEof) return false;
      if (b == '\r') {
        r.get();
        return false;
      }
      r.unget();
      ++i;
    } else if (sep != 0 && c == sep) {
      ++i;
    }
  }
  return true;
}

std::string ref_copy_field(Ref& r, size_t m, uint16_t sep) {
  std::string copy;
  for (;;) {
    int c = ref_read_char(r);
    if (c == kEof) break;
    if (sep != 0 && c == sep) {
      ref_skip_line(r);
      break;
    }
    if (c > 0xFF) {
      if (copy.size() + 2 > m) {
        ref_skip_line(r);
        break;
      }
      copy += static_cast<char>(c >> 8);
      copy += static_cast<char>(c & 0xFF);
      continue;
    }
    if (c == '\r') {
      r.get();
      break;
    }
    if (sep == 0 && is_blank_code(c)) {
      ref_skip_line(r);
      break;
    }
    if (copy.size() == m) {
      ref_skip_line(r);
      break;
    }
    copy += static_cast<char>(c);
  }
  return copy;
}

void ref_write_field(Ref& r, std::string& out, uint16_t sep) {
  for (;;) {
    int c = ref_read_char(r);
    if (c == kEof) break;
    if (c == '\r') {
      r.get();
      break;
    }
    if (sep != 0 ? c == sep : is_blank_code(c)) {
      ref_skip_line(r);
      break;
    }
    if (c > 0xFF) out += static_cast<char>(c >> 8);
    out += static_cast<char>(c & 0xFF);
  }
}

// Fields 1, 2, ... of the line. ref_position_field keeps no state but the
// position and the count, so the walk from the line start to field k + 1 is
// the walk to field k carried on by one field: each field is found by
// walking on from the one before, which keeps this reading linear on lines
// of thousands of fields.
bool ref_field_by_content(Ref& r, const char* want, uint16_t sep) {
  size_t field = r.p;
  for (int k = 1;; ++k) {
    r.p = field;
    if (k > 1 && !ref_position_field(r, 2, sep)) return false;
    field = r.p;
    std::string copy = ref_copy_field(r, kFieldCompareBytes, sep);
    if (strncmp(copy.c_str(), want, kFieldCompareBytes) == 0) {
      r.p = field;
      return true;
    }
  }
}

bool ref_position_line(Ref& r, int n, const std::string& mark) {
  if (n < 1) return false;
  if (n == 1) return true;
  ref_skip_line(r);
  size_t start = 0;
  size_t after = 0;
  for (int i = 2; i <= n; ++i) {
    start = r.p;
    LineKind kind = ref_classify(r, mark, &after);
    if (kind == LineKind::End) return false;
    if (kind == LineKind::Record) {
      r.p = start;
      return false;
    }
  }
  r.p = start;
  return true;
}

bool ref_position_record(Ref& r, int n, const std::string& mark) {
  size_t after = 0;
  for (int k = 0;;) {
    size_t start = r.p;
    LineKind kind = ref_classify(r, mark, &after);
    if (kind == LineKind::End) return false;
    if (kind == LineKind::Record) {
      if (k == n) {
        r.p = start;
        return true;
      }
      ++k;
    }
  }
}

void ref_copy_to_record_end(Ref& r, std::string& out, const std::string& mark) {
  ref_copy_line(r, out);
  size_t after = 0;
  for (;;) {
    size_t line = r.p;
    if (ref_classify(r, mark, &after) != LineKind::Plain) return;
    r.p = line;
    ref_copy_line(r, out);
  }
}

struct RefSlot {
  bool selected;
  std::string key;
  uint16_t line_number;
  size_t offset;
};

// The record scan with a fixed line and a field by number, or by content
// when s2 is not empty.
std::vector<RefSlot> ref_scan(const std::string& s, const std::string& mark, uint16_t sep, int l,
                              int f, const char* s2) {
  std::vector<RefSlot> slots;
  Ref r{s};
  uint16_t line = 0;
  for (;;) {
    size_t start = r.p;
    size_t after = 0;
    LineKind kind = ref_classify(r, mark, &after);
    if (kind == LineKind::End) return slots;
    ++line;
    if (kind == LineKind::Plain) continue;
    RefSlot slot{false, "", line, start};
    r.p = after;
    if (ref_position_line(r, l, mark) &&
        (*s2 == '\0' ? ref_position_field(r, f, sep) : ref_field_by_content(r, s2, sep))) {
      slot.key = ref_copy_field(r, kKeyBytes, sep);
      slot.selected = true;
    }
    slots.push_back(slot);
    r.p = start;
    ref_skip_line(r);
  }
}

// ---- Inputs ---------------------------------------------------------------

// Bytes that make the content of lines: blanks, separators, the marks' bytes,
// lead bytes, bytes that are trail bytes after a lead byte (0x40 '@', 0x5C,
// 0x7C '|') and NUL.
const uint8_t kContent[] = {'a',  'b',  ' ',  ' ',  '\t', ',',  '@', '@', 0x81, 0x9F,
                            0xE0, 0xFC, 0x40, 0x5C, 0x7C, 0x00, 'x', 'y', 0x41};

// Mostly lines that end in CR LF, some starting with a mark, short ones in
// runs long enough for bulk steps and now and then a long one; sprinkled
// with lone CRs and LFs (also at line starts), a CR before another byte, a
// lead byte before a CR or LF, and files that end inside a line, in a CR, in
// a lead byte or in the start of the mark.
std::string random_input(std::mt19937& rng, const std::string& mark) {
  std::string s;
  const int lines = static_cast<int>(rng() % 80);
  const int dirt = static_cast<int>(rng() % 4);  // 0: clean files are common too
  for (int i = 0; i < lines; ++i) {
    if (dirt > 0 && rng() % 12 == 0) {
      // At a line start: a bare LF, or a CR before another byte.
      s += rng() % 2 ? "\n" : "\r";
      s += static_cast<char>(kContent[rng() % sizeof kContent]);
    }
    if (rng() % 6 == 0) s += mark;
    size_t len = rng() % 10 == 0 ? 100 + rng() % 300 : rng() % 24;
    for (size_t k = 0; k < len; ++k) {
      s += static_cast<char>(kContent[rng() % sizeof kContent]);
      if (dirt > 0 && rng() % (60 / dirt) == 0) {
        const char* bad[] = {"\r", "\n", "\r\r\n", "\n\n", "\x81\r\n", "\r@", "\xE0\n", "\r\x81"};
        s += bad[rng() % 8];
      }
    }
    s += "\r\n";
  }
  switch (rng() % 6) {
    case 0:
      s += "tail";
      break;
    case 1:
      s += "\x81";
      break;
    case 2:
      s += mark.substr(0, mark.size() / 2);
      break;
    case 3:
      s += "\r";
      break;
    default:
      break;
  }
  return s;
}

// Strings a field is looked for by, from the bytes of the inputs; the last
// is longer than a compared field.
const char* const kFieldStrings[] = {"a", "x", "ab", "\x81\x40",
                                     "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"};

const std::string kMarks[] = {"@", "@", "@@", "a@", "\x81", "\x81@", "\r", "\n", "", ",", "@\n"};
const uint16_t kSeparators[] = {0, 0, ',', '@', '\t', 0x8140, 0x815C, '\r', '\n', 0x40};

// The streams every input is read through: in memory, and from a file with
// reads of a few bytes.
std::vector<InStream> streams_over(const std::string& bytes, std::mt19937& rng) {
  std::vector<InStream> streams;
  streams.push_back(InStream::from_bytes(bytes));
  const size_t sizes[] = {1, 2, 3, 5, 16, 200};
  streams.push_back(file_stream(bytes, sizes[rng() % 6]));
  return streams;
}

std::string show(const std::string& s) { return testing::PrintToString(s); }

// ---- The comparison ---------------------------------------------------------

// One random operation at `start`, fast against the rules.
void check_one_at(InStream& in, const std::string& s, const Options& options, std::mt19937& rng,
                  size_t start) {
  const std::string mark(options.syntax.record_mark);
  const uint16_t separator = options.syntax.separator;
  in.seek(static_cast<int64_t>(start));
  Ref r{s, start};
  std::string fast;
  std::string slow;
  const int op = static_cast<int>(rng() % 15);
  SCOPED_TRACE(testing::Message() << "operation " << op << " at " << start);
  {
    OutStream out(&fast);
    switch (op) {
      case 0: {
        int64_t after = -1;
        size_t ref_after = 0;
        LineKind kind = classify_line(in, mark, &after);
        ASSERT_EQ(kind, ref_classify(r, mark, &ref_after));
        if (kind == LineKind::Record) {
          EXPECT_EQ(after, static_cast<int64_t>(ref_after));
        }
        break;
      }
      case 1:
        ASSERT_EQ(skip_line(in), ref_skip_line(r));
        break;
      case 2:
        for (int i = 0; i < 4; ++i) ASSERT_EQ(read_char(in), ref_read_char(r));
        break;
      case 3:
        for (int i = 0; i < 4; ++i) ASSERT_EQ(read_char_by_bytes(in), ref_read_char(r));
        break;
      case 4:
        copy_line(in, out);
        ref_copy_line(r, slow);
        break;
      case 5: {
        int n = 1 + static_cast<int>(rng() % 12);
        copy_columns(in, out, n);
        ref_copy_columns(r, slow, n);
        break;
      }
      case 6: {
        int n = static_cast<int>(rng() % 5);
        ASSERT_EQ(position_field(in, separator, n), ref_position_field(r, n, separator));
        break;
      }
      case 7: {
        const size_t limits[] = {0, 1, 2, 3, 5, kKeyBytes};
        size_t m = limits[rng() % 6];
        char buf[kKeyBytes + 1];
        size_t n = copy_field(in, separator, buf, m);
        std::string want = ref_copy_field(r, m, separator);
        ASSERT_EQ(std::string(buf, n), want);
        ASSERT_EQ(buf[n], '\0');
        break;
      }
      case 8: {
        int width = write_field(in, separator, out);
        ref_write_field(r, slow, separator);
        out.flush();
        ASSERT_EQ(width, static_cast<int>(fast.size()));
        break;
      }
      case 9: {
        int n = static_cast<int>(rng() % 5);
        ASSERT_EQ(position_line(in, mark, n), ref_position_line(r, n, mark));
        break;
      }
      case 10: {
        int n = static_cast<int>(rng() % 4);
        ASSERT_EQ(position_record(in, mark, n), ref_position_record(r, n, mark));
        break;
      }
      case 11:
        copy_to_record_end(in, out, mark);
        ref_copy_to_record_end(r, slow, mark);
        break;
      case 12: {
        if (mark.empty()) return;
        // k classifications that all say plain, k as many as the bulk passed.
        int k = skip_plain_lines(in, mark);
        size_t after = 0;
        for (int i = 0; i < k; ++i) ASSERT_EQ(ref_classify(r, mark, &after), LineKind::Plain);
        break;
      }
      case 13: {
        if (mark.empty()) return;
        // The lines as the line by line record copy takes them, up to where
        // the bulk copy stopped.
        copy_plain_lines(in, out, mark);
        const size_t stop = static_cast<size_t>(in.tell());
        size_t after = 0;
        while (r.p < stop) {
          size_t line = r.p;
          ASSERT_EQ(ref_classify(r, mark, &after), LineKind::Plain);
          r.p = line;
          ref_copy_line(r, slow);
        }
        break;
      }
      case 14: {
        const char* want = kFieldStrings[rng() % (sizeof kFieldStrings / sizeof kFieldStrings[0])];
        ASSERT_EQ(position_field_by_content(in, separator, want),
                  ref_field_by_content(r, want, separator));
        break;
      }
    }
  }
  EXPECT_EQ(fast, slow);
  EXPECT_EQ(in.tell(), static_cast<int64_t>(r.p)) << show(s.substr(start, 40));
}

// One random operation at a random position.
void check_one(InStream& in, const std::string& s, const Options& options, std::mt19937& rng) {
  check_one_at(in, s, options, rng, rng() % (s.size() + 1));
}

// Is [from, to) of s whole lines that end in CR LF, with no other CR or LF?
bool whole_clean_lines(const std::string& s, size_t from, size_t to) {
  if (to - from < 2 || s[to - 2] != '\r' || s[to - 1] != '\n') return false;
  for (size_t i = from; i + 1 < to; ++i) {
    if ((s[i] == '\r') != (s[i + 1] == '\n')) return false;
  }
  return s[from] != '\n';
}

// The scan against the rules, and every record written with "$0" against the
// line by line copy; a clean length must be what that copy writes.
void check_scan(InStream& in, const std::string& s, const Options& options) {
  const std::string mark(options.syntax.record_mark);
  const int l = options.address.address_line;
  const int f = options.address.address_field;
  std::vector<RefSlot> want =
      ref_scan(s, mark, options.syntax.separator, l, f, options.address.field_string);
  if (want.size() > static_cast<size_t>(kIndexEntries)) return;
  std::unique_ptr<RecordTable> table = RecordTable::allocate();
  in.seek(0);
  int n = test::scan(in, *table, options);
  ASSERT_EQ(n, static_cast<int>(want.size()));
  OtherFiles no_other_files;
  const RecordOutput how{"$0", options.syntax, no_other_files, "", 0};
  for (int i = 0; i < n; ++i) {
    SCOPED_TRACE(i);
    const RecordSlot& slot = table->slot(i);
    EXPECT_EQ((slot.flags & SELECTED) != 0, want[i].selected);
    EXPECT_EQ(std::string(slot.key), std::string(want[i].key.c_str()));  // a NUL ends a key
    EXPECT_EQ(slot.line_number, want[i].line_number);
    ASSERT_EQ(slot.offset, static_cast<int64_t>(want[i].offset));
    Ref r{s, want[i].offset};
    std::string slow;
    ref_copy_to_record_end(r, slow, mark);
    if (slot.clean_length > 0) {
      EXPECT_EQ(s.substr(slot.offset, slot.clean_length), slow);
      EXPECT_TRUE(whole_clean_lines(s, slot.offset, slot.offset + slot.clean_length));
    }
    std::string fast;
    {
      OutStream out(&fast);
      write_record(in, out, slot, how);
    }
    EXPECT_EQ(fast, slow);
  }
}

// The clean check looks back over bytes just read: true only for whole clean
// lines.
void check_clean_lines(InStream& in, const std::string& s, std::mt19937& rng) {
  size_t from = rng() % (s.size() + 1);
  size_t to = from + rng() % (s.size() - from + 1);
  in.seek(static_cast<int64_t>(from));
  for (size_t i = from; i < to; ++i) in.get();
  if (passed_clean_lines(in, static_cast<int64_t>(from))) {
    EXPECT_TRUE(whole_clean_lines(s, from, to)) << show(s.substr(from, to - from));
  }
  EXPECT_EQ(in.tell(), static_cast<int64_t>(to));
  std::string fast;
  {
    OutStream out(&fast);
    in.seek(static_cast<int64_t>(from));
    copy_bytes(in, out, to - from);
  }
  EXPECT_EQ(fast, s.substr(from, to - from));
  EXPECT_EQ(in.tell(), static_cast<int64_t>(to));
}

// The random tests run in shards, each a test of its own that runs beside
// the others; every round draws from a generator seeded with its number, so
// a round gives the same case in whichever shard it runs.
constexpr int kAgreeRounds = 3000;
constexpr int kAgreeShards = 4;
constexpr int kRememberedRounds = 150;
constexpr int kRememberedShards = 10;

class FastPathShards : public testing::TestWithParam<int> {};
class RememberedSearchShards : public testing::TestWithParam<int> {};

TEST_P(FastPathShards, AgreeWithTheByteByByteRules) {
  constexpr int kPerShard = kAgreeRounds / kAgreeShards;
  for (int round = GetParam() * kPerShard; round < (GetParam() + 1) * kPerShard; ++round) {
    std::mt19937 rng(20240607 + round);
    const std::string& mark = kMarks[rng() % (sizeof kMarks / sizeof kMarks[0])];
    const std::string s = random_input(rng, mark);
    Options options;
    options.syntax.record_mark = mark;
    options.syntax.separator = kSeparators[rng() % (sizeof kSeparators / sizeof kSeparators[0])];
    options.address.address_line = static_cast<int>(rng() % 3);
    options.address.address_field = 1 + static_cast<int>(rng() % 3);
    if (rng() % 4 == 0) options.address.field_string = kFieldStrings[rng() % 5];
    SCOPED_TRACE(testing::Message()
                 << "round " << round << ", mark " << show(mark) << ", separator "
                 << options.syntax.separator << ", input " << show(s));
    for (InStream& in : streams_over(s, rng)) {
      for (int k = 0; k < 12; ++k) check_one(in, s, options, rng);
      check_clean_lines(in, s, rng);
      check_scan(in, s, options);
      if (testing::Test::HasFailure()) return;
    }
  }
}

// Long stretches with no LF, no CR or no field end: a field that runs over
// many LF-only lines (record lines among them), lines that end in CR alone,
// one line of many fields. The remembered searches jump over such stretches
// when a later search starts inside them; every operation and the scan,
// started anywhere and in any order, must still give what the rules give.
std::string long_input(std::mt19937& rng, const std::string& mark) {
  // No blank, separator or CR: the field walk crosses these bytes.
  const uint8_t kWalked[] = {0x81, 0x9F, 0xE0, 0xFC, 0x40, 0x5C, 'a', 'x', '@', 0x00, '\n', '\n'};
  std::string s;
  for (int part = 1 + static_cast<int>(rng() % 3); part > 0; --part) {
    switch (rng() % 5) {
      case 0:
        s += random_input(rng, mark);
        break;
      case 1:
        // Only lead bytes now and then: a walk's alignment then holds to
        // the end of the run.
        for (size_t n = 1000 + rng() % 2500, kinds = rng() % 3 ? sizeof kWalked : 6; n > 0; --n) {
          s += static_cast<char>(kWalked[rng() % kinds]);
          if (s.back() == '\n' && rng() % 3 == 0) s += mark;
        }
        {
          // What ends the walk, where the walk's alignment decides: a lead
          // byte takes a blank, a CR or a separator's lead byte as its trail.
          const char* ends[] = {"\x81 ", "\x81\r\n", " ", "\x81\x40", "\x81\x81\x5C", "\r", ","};
          s += ends[rng() % 7];
        }
        break;
      case 2:
        for (int n = 200 + static_cast<int>(rng() % 400); n > 0; --n) {
          if (rng() % 2) s += mark;
          s += rng() % 2 ? "a b" : "\x81\r";
          s += '\r';
        }
        break;
      case 3:
        for (int n = 400 + static_cast<int>(rng() % 400); n > 0; --n) s += rng() % 3 ? "a " : "ab,";
        break;
      default:
        // Lines of fields that end in LF alone, lead bytes and separators
        // among them: a search by content walks their fields to the end.
        for (int n = 1000 + static_cast<int>(rng() % 1500); n > 0; --n) {
          const char* pieces[] = {"a", "b", " ", " ", ",", "\x81", "\x81\x40", "\x81 ", "\n", "\t"};
          if (rng() % 8 == 0) s += mark;
          s += pieces[rng() % 10];
        }
        break;
    }
  }
  if (rng() % 3 == 0) {
    // Unix line ends throughout.
    std::string lf;
    for (size_t i = 0; i < s.size(); ++i) {
      if (!(s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n')) lf += s[i];
    }
    s = lf;
  }
  return s;
}

TEST_P(RememberedSearchShards, RememberedSearchesAgreeWithTheRules) {
  constexpr int kPerShard = kRememberedRounds / kRememberedShards;
  for (int round = GetParam() * kPerShard; round < (GetParam() + 1) * kPerShard; ++round) {
    std::mt19937 rng(20261220 + round);
    const std::string& mark = kMarks[rng() % (sizeof kMarks / sizeof kMarks[0])];
    const std::string s = long_input(rng, mark);
    Options options;
    options.syntax.record_mark = mark;
    options.syntax.separator = kSeparators[rng() % (sizeof kSeparators / sizeof kSeparators[0])];
    options.address.address_line = 1 + static_cast<int>(rng() % 2);
    options.address.address_field = 1 + static_cast<int>(rng() % 3);
    if (rng() % 2 == 0) options.address.field_string = kFieldStrings[rng() % 5];
    SCOPED_TRACE(testing::Message() << "round " << round << ", mark " << show(mark)
                                    << ", separator " << options.syntax.separator << ", input "
                                    << show(s.substr(0, 200)) << " (" << s.size() << " bytes)");
    // Reads of a few bytes would make these long inputs slow to read.
    std::vector<InStream> streams;
    streams.push_back(InStream::from_bytes(s));
    const size_t sizes[] = {7, 64, 300, 4096};
    streams.push_back(file_stream(s, sizes[rng() % 4]));
    for (InStream& in : streams) {
      check_scan(in, s, options);
      // Starts near one another, so that searches start inside (and just
      // before) the stretches that earlier ones passed.
      size_t start = 0;
      for (int k = 0; k < 40; ++k) {
        start = k % 4 == 0 ? rng() % (s.size() + 1) : start + rng() % 96;
        start = start < 32 ? 0 : start - 32;
        check_one_at(in, s, options, rng, start > s.size() ? s.size() : start);
      }
      check_scan(in, s, options);
      if (testing::Test::HasFailure()) return;
    }
  }
}

static_assert(kAgreeRounds % kAgreeShards == 0 && kRememberedRounds % kRememberedShards == 0);
INSTANTIATE_TEST_SUITE_P(FastPaths, FastPathShards, testing::Range(0, kAgreeShards));
INSTANTIATE_TEST_SUITE_P(FastPaths, RememberedSearchShards, testing::Range(0, kRememberedShards));

std::string joined(std::initializer_list<std::string_view> pieces) {
  std::string s;
  for (std::string_view p : pieces) s.append(p);
  return s;
}

// A remembered walk serves only searches that start on one of its character
// boundaries: in a run of lead bytes the two alignments end differently (one
// pairs the last lead byte with the blank, the other stops at the blank).
// Every second search starts inside the stretch the one before it passed.
TEST(FastPaths, RememberedSearchesKeepTheirAlignment) {
  const std::string leads(2001, '\x81');
  const std::string as(2000, 'a');
  const std::string inputs[] = {
      joined({"@", leads, " b\r\n@c d\r\n"}),
      joined({"@", leads, "\x81 b\r\n"}),
      joined({"@", as, as.substr(0, 1000), "\x81 b c\r\n"}),
      joined({"@", as, "\n@x y\n", std::string(2000, 'z'), " w\n"}),
  };
  for (const std::string& s : inputs) {
    const size_t starts[] = {1, 2, 3, 1000, 1001, 2001, 2002, 2003, 3000};
    for (size_t a : starts) {
      for (size_t b : starts) {
        SCOPED_TRACE(testing::Message() << "from " << a << " then " << b << " in " << s.size());
        InStream in = InStream::from_bytes(s);
        for (size_t start : {a, b}) {
          in.seek(static_cast<int64_t>(start));
          Ref r{s, start};
          ASSERT_EQ(position_field(in, 0, 2), ref_position_field(r, 2, 0));
          ASSERT_EQ(in.tell(), static_cast<int64_t>(r.p));
        }
        for (size_t start : {a, b}) {
          in.seek(static_cast<int64_t>(start));
          Ref r{s, start};
          ASSERT_EQ(skip_line(in), ref_skip_line(r));
          ASSERT_EQ(in.tell(), static_cast<int64_t>(r.p));
        }
      }
    }
  }
}

}  // namespace
}  // namespace kivo
