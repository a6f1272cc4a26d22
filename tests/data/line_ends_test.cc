// The line-end check: where the first line end that is not CR LF stands,
// and the unwrapped line numbers of the places asked for, also when reads
// end everywhere.
// The search over any range of a file and over what the scan read (which
// trusts the texts the scan found clean, so a fault planted where each of
// the scan's fast paths passes shows whether they ever pass one), the line
// count and the mend, against the definition read one byte at a time.
#include "data/line_ends.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "data/record_scan.h"
#include "options/options.h"
#include "support/byte_rules.h"
#include "support/run_state.h"
#include "support/scratch.h"

namespace kivo {
namespace {

struct Outcome {
  bool found;
  bool bare_lf;
  int64_t offset;
  uint64_t line;
  int64_t line_start;
  std::vector<uint64_t> lines;
  bool operator==(const Outcome&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Outcome& o) {
  os << "{" << o.found << ", " << o.bare_lf << ", " << o.offset << ", " << o.line << ", "
     << o.line_start << ", [";
  for (uint64_t l : o.lines) os << l << " ";
  return os << "]}";
}

Outcome check(InStream& in, const std::vector<int64_t>& places) {
  std::vector<uint64_t> lines(places.size(), 0);
  const StrayLineEnd s = check_line_ends(in, places, lines);
  return {s.found, s.bare_lf, s.offset, s.line, s.line_start, lines};
}

// The same check by the plain rule, byte by byte.
Outcome by_bytes(const std::string& b, const std::vector<int64_t>& places) {
  Outcome o{false, false, 0, 0, 0, std::vector<uint64_t>(places.size(), 0)};
  uint64_t line = 1;
  int64_t start = 0;
  size_t next = 0;
  for (size_t i = 0; i < b.size(); ++i) {
    while (next < places.size() && places[next] <= static_cast<int64_t>(i)) o.lines[next++] = line;
    const bool bad_lf = b[i] == '\n' && (i == 0 || b[i - 1] != '\r');
    const bool bad_cr = b[i] == '\r' && i + 1 < b.size() && b[i + 1] != '\n';
    if (bad_lf || bad_cr) {
      for (size_t k = next; k < places.size(); ++k) o.lines[k] = 0;
      return {true, bad_lf, static_cast<int64_t>(i), line, start, o.lines};
    }
    if (b[i] == '\n') {
      ++line;
      start = static_cast<int64_t>(i) + 1;
    }
  }
  while (next < places.size()) o.lines[next++] = line;
  return o;
}

TEST(LineEnds, FindsTheFirstStrayLineEndAndNumbersThePlacesBeforeIt) {
  struct Case {
    std::string bytes;
    std::vector<int64_t> places;
    Outcome want;
  };
  const std::vector<Case> cases = {
      {"", {}, {false, false, 0, 0, 0, {}}},
      {"@a\r\n@b\r\n", {0, 4}, {false, false, 0, 0, 0, {1, 2}}},
      {"@a\r\nx\r\n@b", {0, 7}, {false, false, 0, 0, 0, {1, 3}}},
      // A CR as the last byte ends the last line.
      {"@a\r\n@b\r", {0, 4}, {false, false, 0, 0, 0, {1, 2}}},
      {"@a\n@b\r\n", {0, 3}, {true, true, 2, 1, 0, {1, 0}}},
      {"@a\r\n\n@b\r\n", {0, 5}, {true, true, 4, 2, 4, {1, 0}}},
      {"@a\r\n@b\rc\r\n", {0, 4}, {true, false, 6, 2, 4, {1, 2}}},
      {"@a\r\x1a", {0}, {true, false, 2, 1, 0, {1}}},
      {"@a\r\r\n", {0}, {true, false, 2, 1, 0, {1}}},
  };
  for (const Case& c : cases) {
    InStream in = InStream::from_bytes(c.bytes);
    EXPECT_EQ(check(in, c.places), c.want) << c.bytes;
  }
}

// Random files of CR, LF and letters, read in reads of every small size so
// that a CR LF is cut between two reads: the check agrees with the rule byte
// by byte.
TEST(LineEnds, AgreesWithTheRuleByteByByteWhereverReadsEnd) {
  test::ScratchFolder folder;
  std::mt19937 rng(29);
  const char alphabet[] = {'\r', '\n', 'a', '@', '\x82'};
  for (int round = 0; round < 300; ++round) {
    std::string b;
    const int n = static_cast<int>(rng() % 40);
    for (int i = 0; i < n; ++i) {
      const bool pair = rng() % 3 == 0;
      b += pair ? std::string("\r\n") : std::string(1, alphabet[rng() % 5]);
    }
    std::vector<int64_t> places;
    for (size_t i = 0; i < b.size(); ++i) {
      if ((i == 0 || b[i - 1] == '\n') && rng() % 2 == 0) places.push_back(static_cast<int64_t>(i));
    }
    const std::string path = folder.at("f");
    test::write_file(path, b);
    for (size_t read_size : {1, 2, 3, 7}) {
      InStream in(::open(path.c_str(), O_RDONLY), 0, true, read_size);
      EXPECT_EQ(check(in, places), by_bytes(b, places)) << round << " " << read_size;
    }
  }
}

using test::file_stream;

// The definition: an LF whose byte before is no CR (or that starts the
// text), a CR whose byte after is no LF (a CR that ends the text is none).
bool breaks_pairing(const std::string& s, size_t j) {
  if (s[j] == '\n') return j == 0 || s[j - 1] != '\r';
  return s[j] == '\r' && j + 1 < s.size() && s[j + 1] != '\n';
}

int64_t first_by_definition(const std::string& s, size_t from, size_t to) {
  for (size_t j = from; j < to && j < s.size(); ++j) {
    if (breaks_pairing(s, j)) return static_cast<int64_t>(j);
  }
  return kPairedThroughout;
}

std::string mended_by_definition(const std::string& s) {
  std::string m;
  for (size_t j = 0; j < s.size(); ++j) {
    if (s[j] == '\n' && (j == 0 || s[j - 1] != '\r')) m += '\r';
    m += s[j];
    if (s[j] == '\r' && (j + 1 == s.size() || s[j + 1] != '\n')) m += '\n';
  }
  return m;
}

std::string show(const std::string& s) { return testing::PrintToString(s); }

// The streams every case is read through: all in memory, and files read a
// few bytes at a time so that reads and new buffer runs fall anywhere.
std::vector<InStream> streams(const std::string& s) {
  std::vector<InStream> v;
  v.push_back(InStream::from_bytes(s));
  for (size_t read : {size_t{1}, size_t{5}, size_t{64}, size_t{4096}}) v.push_back(file_stream(s, read));
  return v;
}

TEST(LineEnds, FirstUnpairedByteOfSmallTexts) {
  struct Case {
    std::string text;
    int64_t first;
  };
  const Case cases[] = {
      {"", -1},
      {"@a\r\n@b\r\n", -1},
      {"@a\r\n@b", -1},
      {"@a\r\n@b\r", -1},         // a lone CR as the very last byte
      {"@a\r\n\x1A", -1},          // a final ^Z after the last CR LF
      {"\n@a\r\n", 0},             // an LF that starts the file
      {"@a\n@b\r\n", 2},
      {"@a\r\r\n", 2},             // CR CR LF: the first CR has no LF
      {"@a\rb\r\n", 2},
      {"@a\r\x1A", 2},             // ^Z after a CR
      {"@a\r\n\n", 4},             // an empty LF line
      {"@a\r\n\r", -1},
      {"@a\r\n\r\r", 4},
      {"\r", -1},
      {"\r\r", 0},
      {"\n", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(show(c.text));
    EXPECT_EQ(first_by_definition(c.text, 0, c.text.size()), c.first);  // the table is the rule
    for (InStream& in : streams(c.text)) EXPECT_EQ(first_unpaired_line_end(in, 0), c.first);
  }
}

// Any range of any text: the byte before the range and the byte after it
// decide as they stand in the file.
TEST(LineEnds, AnyRangeOfRandomTexts) {
  std::mt19937 rng(2611);
  for (int round = 0; round < 300; ++round) {
    std::string s;
    const size_t length = rng() % 200;
    for (size_t i = 0; i < length; ++i) s += "ab\r\n\r\n\x1A\x81"[rng() % 8];
    const size_t from = s.empty() ? 0 : rng() % (s.size() + 1);
    const size_t to = from + rng() % (s.size() - from + 1);
    SCOPED_TRACE(testing::Message() << show(s) << " from " << from << " to " << to);
    for (InStream& in : streams(s)) {
      EXPECT_EQ(first_unpaired_line_end(in, from, to), first_by_definition(s, from, to));
      EXPECT_EQ(first_unpaired_line_end(in, from), first_by_definition(s, from, s.size()));
    }
    InStream in = file_stream(s, 3);
    size_t lfs = 0;
    for (size_t j = from; j < to; ++j) lfs += s[j] == '\n';
    EXPECT_EQ(count_line_feeds(in, from, to), lfs);
  }
}

// A clean text of records and comment lines whose lines take each of the
// scan's paths: short records it reads at once, long stretches of plain
// lines it passes in blocks and vector steps, records longer than the
// buffered window, lines without a record mark before the first record.
// One fault anywhere in it (an LF alone, a CR alone, CR ^Z, CR CR LF) must be
// the first byte found; a fault planted nowhere finds none.
TEST(LineEnds, AFaultAnywhereInWhatTheScanReadIsFound) {
  std::mt19937 rng(26);
  const char* const faults[] = {"\n", "\r", "\r\x1A", "\r\r\n", "\n\n"};
  Options options;
  for (int round = 0; round < 300; ++round) {
    std::string s;
    while (s.size() < 6000) {
      const unsigned kind = rng() % 4;
      if (kind == 0 || s.empty()) {
        s += "comment line\r\n";
      } else if (kind == 1) {
        s += "@k" + std::to_string(rng() % 1000) + " short record\r\n field\r\n";
      } else {
        s += "@long";
        for (size_t n = 50 + rng() % 80; n > 0; --n) {
          for (size_t k = rng() % 90; k > 0; --k) s += " ab\x82\xA0"[rng() % 5];
          s += "\r\n";
        }
      }
    }
    const size_t at = rng() % (s.size() + 1);
    const std::string fault = rng() % 8 != 0 ? faults[rng() % 5] : "";
    std::string text = s;
    text.insert(at, fault);
    const int64_t expected = first_by_definition(text, 0, text.size());
    // Every fault is one but a CR that ends the file.
    ASSERT_EQ(expected == kPairedThroughout, fault.empty() || (fault == "\r" && at == s.size()));
    SCOPED_TRACE(testing::Message() << "round " << round << " at " << at);
    for (size_t read : {size_t{0}, size_t{16}, size_t{500}, size_t{64 * 1024}}) {
      SCOPED_TRACE(read);
      InStream in = read == 0 ? InStream::from_bytes(text) : file_stream(text, read);
      std::unique_ptr<RecordTable> table = RecordTable::allocate();
      const int n = test::scan(in, *table, options);
      ASSERT_GT(n, 0);
      EXPECT_EQ(first_unpaired_in_records(in, *table, n, 0), expected);
    }
  }
}

TEST(LineEnds, MendMakesEveryLineEndCrLfAndChangesNothingElse) {
  struct Case {
    std::string text;
    std::string mended;
  };
  const Case cases[] = {
      {"@a\nb\n", "@a\r\nb\r\n"},
      {"@a\rb\r", "@a\r\nb\r\n"},         // a final CR too
      {"@a\r\n\x1A", "@a\r\n\x1A"},        // a final ^Z stays
      {"@a\r\x1A", "@a\r\n\x1A"},
      {"\r\r\n", "\r\n\r\n"},              // a CR alone, then a CR LF
      {"\n\r", "\r\n\r\n"},                // an LF alone, then a CR alone
      {"\x82\r\n", "\x82\r\n"},            // bytes, not characters
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(show(c.text));
    EXPECT_EQ(mended_by_definition(c.text), c.mended);
  }
  std::mt19937 rng(1226);
  std::vector<std::string> texts;
  for (const Case& c : cases) texts.push_back(c.text);
  for (int round = 0; round < 200; ++round) {
    std::string s;
    for (size_t n = rng() % 300; n > 0; --n) s += "ab\r\n\r\n\x1A"[rng() % 7];
    texts.push_back(s);
  }
  for (const std::string& s : texts) {
    SCOPED_TRACE(show(s));
    const std::string expected = mended_by_definition(s);
    for (InStream& in : streams(s)) {
      std::string out;
      {
        OutStream o(&out);
        EXPECT_TRUE(mend_line_ends(in, o));
      }
      EXPECT_EQ(out, expected);
      InStream again = InStream::from_bytes(out);
      EXPECT_EQ(first_unpaired_line_end(again, 0), kPairedThroughout);
    }
  }
}

}  // namespace
}  // namespace kivo
