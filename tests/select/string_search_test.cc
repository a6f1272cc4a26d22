// String search over records read back from the stream: the mark is not
// searched, matches never span a line end or start inside a double-byte
// character, and the search stops at the next record line.
#include "select/string_search.h"

#include <gtest/gtest.h>

#include <string.h>

#include <random>
#include <string>
#include <vector>

#include "options/options.h"
#include "data/record_scan.h"
#include "support/byte_rules.h"
#include "support/run_state.h"
#include "support/text.h"
#include "text/sjis.h"

namespace kivo {
namespace {

using test::sjis;

struct SearchCase {
  const char* what;
  std::string file;  // the record starts at offset 0
  std::string search;
  bool found;
  const char* mark = "@";
};

TEST(StringSearch, Cases) {
  const SearchCase cases[] = {
      {"in the record line", "@abc\r\n", "bc", true},
      {"last line without line end", "@x abc", "abc", true},
      {"the whole string", "@abc\r\n", "abc", true},
      {"mark is not searched", "@x\r\n", "@", false},
      {"mark later in the line", "@x@\r\n", "@", true},
      {"mark on a later line", "@x\r\n@\r\n", "@", false},
      {"later line", "@x\r\ny\r\nzzz\r\n", "zzz", true},
      {"after an empty line", "@x\r\n\r\nfoo\r\n", "foo", true},
      {"not in the next record", "@x\r\ny\r\n@z\r\n", "z", false},
      {"across a line end", "@ab\r\nc\r\n", "bc", false},
      {"partial match dropped at line end", "@xa\r\nb\r\n", "ab", false},
      {"scan again at the next line", "@xa\r\nab\r\n", "ab", true},
      {"restart after a partial match", "@aab\r\n", "ab", true},
      {"restart twice", "@aaab\r\n", "aab", true},
      {"restart inside the match", "@ababc\r\n", "abc", true},
      {"case matters", "@ABC\r\n", "abc", false},
      {"trail byte is not a character", sjis("@ソ\r\n"), "\\", false},
      {"trail byte then its own byte", sjis("@ソ\\\r\n"), "\\", true},
      {"double-byte string", sjis("@あいう\r\n"), sjis("いう"), true},
      {"double-byte mismatch on its trail", sjis("@あい\r\n"), sjis("あう"), false},
      {"LF alone is no line end", "@a\n@b x\n", "x", true},
      {"LF-only run ends at the next CR", "@a\n@b\r\n@x\r\n", "x", false},
      {"a CR never matches", "@ab\r\n", "b\r", false},
      {"lead byte after a CR takes its trail", "@a\r\x82x\r\n", "x", false},
      {"empty mark: one line only", "x\r\ny\r\n", "y", false, ""},
      {"empty mark: the line itself", "xy\r\n", "xy", true, ""},
      {"two-byte mark", "@@ab\r\n", "@", false, "@@"},
      {"last line a beginning of the mark", "@@x\r\n@", "@", false, "@@"},
      {"last line the mark's first byte and more", "@@x\r\n@y", "@", true, "@@"},
      {"CR dropped after a line end", "@@a\r\r@x\r\n", "@", true, "@@"},
      {"record line after a dropped CR", "@a\r\r@x\r\n", "x", false},
      {"CR after a dropped CR ends a line", "@a\r\r\r\n@x\r\n", "x", false},
  };
  for (const SearchCase& c : cases) {
    InStream in = InStream::from_bytes(c.file);
    EXPECT_EQ(string_search(in, c.search.c_str(), c.mark), c.found) << c.what;
  }
}

TEST(StringFilter, SearchesSelectedRecordsOnly) {
  Options options;
  options.search_string = "key";
  const std::string file = "@a key\r\n@b\r\n@c key\r\n@d\r\nkey\r\n";
  InStream in = InStream::from_bytes(file);
  auto table = RecordTable::allocate();
  const int64_t offsets[] = {0, 8, 12, 20};
  const uint8_t flags[] = {SELECTED, SELECTED, TAG_MARK, SELECTED};
  for (int i = 0; i < 4; ++i) {
    table->slot(i).offset = offsets[i];
    table->slot(i).flags = flags[i];
  }
  string_filter(options, in, *table, 4);
  EXPECT_EQ(table->slot(0).flags, SELECTED);
  EXPECT_EQ(table->slot(1).flags, 0);
  EXPECT_EQ(table->slot(2).flags, TAG_MARK);
  EXPECT_EQ(table->slot(3).flags, SELECTED);
}

// The search step by step on a byte string, as the record walk defines it:
// the oracle for the windowed search.
bool reference_search(const std::string& data, const std::string& mark, size_t record,
                      const std::string& s) {
  test::Ref r{data, record};
  size_t after = 0;
  if (test::ref_classify(r, mark, &after) != LineKind::Record) return false;
  r.p = after;
  std::vector<uint16_t> want;
  for (size_t i = 0; i < s.size();) {
    uint16_t c = char_code_at(s.c_str() + i);
    want.push_back(c);
    i += char_width(c);
  }
  size_t k = 0;        // search characters matched
  size_t restart = 0;  // after the first matched character
  for (;;) {
    int c = test::ref_read_char(r);
    if (c == kEof) return false;
    if (c == '\r') {
      test::ref_read_char(r);
      size_t line = r.p;
      if (test::ref_classify(r, mark, &after) != LineKind::Plain) return false;
      r.p = line;
      k = 0;
      continue;
    }
    if (c == want[k]) {
      if (k == 0) restart = r.p;
      if (++k == want.size()) return true;
    } else if (k > 0) {
      r.p = restart;
      k = 0;
    }
  }
}

// Bytes chosen to hit every rule: marks, line ends, lead bytes (also as
// trail bytes and before a CR), bytes that only trail, blanks.
std::string random_text(std::mt19937& rng, size_t len) {
  static const char kAlphabet[] = {'@', '@', '\r',   '\n',   '\r',   '\n',   'a',    'b',  'a', 'b',
                                   'x', ' ', '\x82', '\x9F', '\xE0', '\x40', '\xA0', '\\', '\0'};
  std::string d;
  for (size_t i = 0; i < len; ++i) {
    // Mostly well-formed CR LF lines, with stray bytes now and then.
    if (rng() % 40 == 0) {
      d += "\r\n@";
    } else {
      d += kAlphabet[rng() % sizeof kAlphabet];
    }
  }
  return d;
}

std::string random_needle(std::mt19937& rng) {
  static const char* const kPieces[] = {"a",        "b",    "ab",   "@",        "\n",
                                        "\r",       "x",    " ",    "\x82\x40", "\x82\x9F",
                                        "\x9F\xE0", "\x40", "\xA0", "\\",       "\x82"};
  std::string s;
  for (size_t n = 1 + rng() % 3; n > 0; --n)
    s += kPieces[rng() % (sizeof kPieces / sizeof *kPieces)];
  return s.substr(0, s.find('\0'));
}

void compare_with_reference(const std::string& data, const std::string& mark, InStream& in,
                            std::mt19937& rng, int needles) {
  Options options;
  options.syntax.record_mark = mark;
  auto table = RecordTable::allocate();
  in.seek(0);
  int n = test::scan(in, *table, options);
  ASSERT_GE(n, 0);
  for (int k = 0; k < needles; ++k) {
    std::string s = random_needle(rng);
    if (s.empty()) continue;
    for (int i = 0; i < n; ++i) {
      int64_t offset = table->slot(i).offset;
      bool expected = reference_search(data, mark, static_cast<size_t>(offset), s);
      const int64_t hints[] = {i + 1 < n ? table->slot(i + 1).offset : -1, -1,
                               offset + static_cast<int64_t>(rng() % 300)};
      for (int64_t hint : hints) {
        in.seek(offset);
        ASSERT_EQ(string_search(in, s.c_str(), mark, hint), expected)
            << "mark \"" << mark << "\" record " << i << " at " << offset << " hint " << hint
            << " needle " << testing::PrintToString(s) << " data "
            << testing::PrintToString(data.substr(offset, 80));
      }
    }
  }
}

TEST(StringSearch, WindowedSearchAgreesWithTheCharacterWalk) {
  std::mt19937 rng(7);
  for (const std::string mark : {"@", "@@", "a@", "", "\r"}) {
    for (int round = 0; round < 150; ++round) {
      std::string data = random_text(rng, 20 + rng() % 200);
      InStream in = InStream::from_bytes(data);
      compare_with_reference(data, mark, in, rng, 6);
    }
  }
}

TEST(StringSearch, WindowedSearchAgreesAcrossBufferRefills) {
  std::mt19937 rng(11);
  for (const std::string mark : {"@", "@@"}) {
    for (int round = 0; round < 3; ++round) {
      // One line longer than the window, holding a match near its end.
      std::string data = random_text(rng, InStream::kBufferSize + rng() % 1000) +
                         std::string(InStream::kBufferSize + 100, 'a') + "xb\r\n" +
                         random_text(rng, InStream::kBufferSize + rng() % 1000);
      // Small reads keep the buffered run shorter than the data, so that
      // the window is refilled inside lines and matches.
      InStream in = test::file_stream(data, 4096);
      compare_with_reference(data, mark, in, rng, 3);
    }
  }
}

// ---- Long and repetitive strings -------------------------------------------
//
// The oracle here is test::ref_record_contains, the rules read as a
// definition over the record's lines.

// Texts of long runs: one byte repeated, lead bytes (which pair up
// differently from each start), two bytes alternating, CR and LF alone or as
// pairs, and record lines among them.
std::string run_text(std::mt19937& rng, size_t len) {
  std::string d = "@";
  while (d.size() < len) {
    const size_t n = 1 + rng() % (rng() % 4 == 0 ? 40000 : 300);
    switch (rng() % 8) {
      case 0:
        d.append(n, 'a');
        break;
      case 1:
        d.append(n, '\x81');
        break;
      case 2:
        for (size_t i = 0; i < n; ++i) d += i % 2 ? 'a' : '\x81';
        break;
      case 3:
        for (size_t i = 0; i < n; ++i) d += "ab"[rng() % 7 == 0];
        break;
      case 4:
        d += "\r\n@";
        break;
      default: {
        const char* const kBits[] = {"\r\n", "\r", "\n", "b", "\x81\r", "\r\r\n", "@", "\x40"};
        d += kBits[rng() % 8];
        break;
      }
    }
  }
  return d;
}

// Values up to 32 KiB: runs of a with one b, periodic ones, and pieces of the
// text itself (so that long matches exist, some across line ends or
// starting on a trail byte).
std::string run_value(std::mt19937& rng, const std::string& text) {
  const size_t n = 1 + rng() % (rng() % 3 == 0 ? 32768 : 600);
  std::string v;
  switch (rng() % 4) {
    case 0:
      v.assign(n, 'a');
      v[rng() % n] = 'b';
      break;
    case 1: {
      const char* const kPeriods[] = {"ab", "\x81" "a", "aab", "\x81\x81", "a"};
      const std::string period = kPeriods[rng() % 5];
      while (v.size() < n) v += period;
      break;
    }
    default: {
      const size_t from = rng() % text.size();
      v = text.substr(from, n);
      break;
    }
  }
  v = v.substr(0, v.find('\0'));
  while (v.size() > 32768) v.pop_back();
  return v;
}

TEST(StringSearch, LongRepetitiveValuesAgreeWithTheRules) {
  std::mt19937 rng(32768);
  for (int round = 0; round < 40; ++round) {
    const std::string mark = round % 4 == 3 ? "@@" : "@";
    const std::string data = run_text(rng, 2000 + rng() % 120000);
    Options options;
    options.syntax.record_mark = mark;
    auto table = RecordTable::allocate();
    InStream whole = InStream::from_bytes(data);
    const int n = test::scan(whole, *table, options);
    ASSERT_GE(n, 0);
    // Reads of 4 KiB: long lines and long matches run past the window.
    InStream small = test::file_stream(data, 4096);
    for (int k = 0; k < 6; ++k) {
      const std::string s = run_value(rng, data);
      if (s.empty()) continue;
      for (int i = 0; i < n; ++i) {
        const int64_t offset = table->slot(i).offset;
        const bool expected = test::ref_record_contains(data, mark, static_cast<size_t>(offset), s);
        const int64_t next = i + 1 < n ? table->slot(i + 1).offset : -1;
        for (InStream* in : {&whole, &small}) {
          in->seek(offset);
          ASSERT_EQ(string_search(*in, s.c_str(), mark, next), expected)
              << "round " << round << " record " << i << " at " << offset << " of "
              << data.size() << ", value of " << s.size() << " bytes from "
              << testing::PrintToString(s.substr(0, 40));
        }
      }
    }
  }
}

// The two oracles agree on the short random cases above.
TEST(StringSearch, LineOracleAgreesWithTheCharacterWalk) {
  std::mt19937 rng(5);
  for (int round = 0; round < 300; ++round) {
    const std::string data = random_text(rng, 20 + rng() % 200);
    const std::string s = random_needle(rng);
    if (s.empty()) continue;
    for (size_t at = data.find('@'); at != std::string::npos; at = data.find('@', at + 1)) {
      ASSERT_EQ(test::ref_record_contains(data, "@", at, s), reference_search(data, "@", at, s))
          << testing::PrintToString(data.substr(at, 60)) << " " << testing::PrintToString(s);
    }
  }
}

}  // namespace
}  // namespace kivo
