// The line-end check: where the first line end that is not CR LF stands,
// and the unwrapped line numbers of the places asked for, also when reads
// end everywhere.
#include "data/line_ends.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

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

}  // namespace
}  // namespace kivo
