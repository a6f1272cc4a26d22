#include "check/pasted_utf8.h"

#include "text/sjis.h"
#include "text/utf8.h"

namespace kivo {

namespace {

// Every character of the classes is three bytes long in UTF-8, led by one
// of E3..EF (all of them lead bytes of Shift-JIS).
bool may_lead_run(uint8_t b) { return static_cast<uint8_t>(b - 0xE3) <= 0xEF - 0xE3; }

// REQUIRES: p[k] < 0x80. Is p[k] a character of its own in kivo's reading of
// the line? It is unless it is the trail byte of a lead byte before it: a
// run of lead-class bytes before it starts at a character's start (after a
// byte that ends one, or at the start of the lines) and pairs off from there.
bool ascii_character(const uint8_t* p, size_t k) {
  size_t j = k;
  while (j > 0 && is_lead(p[j - 1])) --j;
  return (k - j) % 2 == 0;
}

// Where the next byte stands that may start a run: a byte E3..EF at the
// start of the lines or after a byte below 0x80. Blocks of 16 bytes are
// judged without a branch.
size_t next_candidate(const uint8_t* p, size_t n, size_t k) {
  if (k == 0) {
    if (n > 0 && may_lead_run(p[0])) return 0;
    k = 1;
  }
  for (; k + 16 <= n; k += 16) {
    unsigned any = 0;
    for (size_t j = 0; j < 16; ++j) any |= may_lead_run(p[k + j]) & (p[k + j - 1] < 0x80);
    if (any != 0) break;
  }
  for (; k < n; ++k) {
    if (may_lead_run(p[k]) && p[k - 1] < 0x80) return k;
  }
  return n;
}

}  // namespace

bool pasted_class(uint32_t cp) {
  return (cp >= 0x3000 && cp <= 0x30FF) ||  // CJK symbols and punctuation, hiragana, katakana
         (cp >= 0x31F0 && cp <= 0x31FF) ||  // katakana phonetic extensions
         (cp >= 0x3400 && cp <= 0x4DBF) ||  // CJK extension A
         (cp >= 0x4E00 && cp <= 0x9FFF) ||  // CJK unified ideographs
         (cp >= 0xF900 && cp <= 0xFAFF) ||  // CJK compatibility ideographs
         (cp >= 0xFF01 && cp <= 0xFF60) ||  // full-width ASCII forms
         (cp >= 0xFFE0 && cp <= 0xFFE6);    // full-width signs
}

// The length of the run that starts at p[0] (n bytes there), with its
// Shift-JIS form in *sjis; 0 when no run starts there.
size_t PastedUtf8::run_at(const uint8_t* p, size_t n, std::string* sjis) {
  sjis->clear();
  size_t i = 0;
  int characters = 0;
  while (i < n && may_lead_run(p[i])) {
    uint32_t cp = 0;
    if (decode_utf8(p + i, n - i, &cp) != 3 || !pasted_class(cp)) break;
    const CharacterTrip t = trips_.of(cp);
    if (t.trip != Trip::Exact && t.trip != Trip::Changes) break;
    if (t.code > 0xFF) sjis->push_back(static_cast<char>(t.code >> 8));
    sjis->push_back(static_cast<char>(t.code & 0xFF));
    i += 3;
    ++characters;
  }
  if (characters < 2 || (i < n && p[i] >= 0x80)) return 0;
  return i;
}

void PastedUtf8::find(std::span<const uint8_t> lines, std::vector<PastedRun>* runs) {
  const uint8_t* p = lines.data();
  const size_t n = lines.size();
  std::string sjis;
  for (size_t k = next_candidate(p, n, 0); k < n; k = next_candidate(p, n, k)) {
    const bool starts = k == 0 || p[k - 1] == '\n' || ascii_character(p, k - 1);
    const size_t length = starts ? run_at(p + k, n - k, &sjis) : 0;
    if (length == 0) {
      ++k;
      continue;
    }
    runs->push_back({k, length, sjis});
    k += length;
  }
}

}  // namespace kivo
