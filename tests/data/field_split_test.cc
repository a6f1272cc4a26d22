// The fields of a line at once agree with field positioning: field n of the
// split is what position_field and write_field give for field n, on random
// lines of blanks, separators, double-byte characters and broken bytes.
#include "data/field_split.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "data/field_positioning.h"

namespace kivo {
namespace {

std::vector<std::string> split(const std::string& line, uint16_t separator) {
  std::vector<std::string_view> fields;
  split_fields(line, separator, &fields);
  return {fields.begin(), fields.end()};
}

// The fields as the stream reads them from the line with its CR LF.
std::vector<std::string> positioned(const std::string& line, uint16_t separator) {
  std::vector<std::string> fields;
  for (int n = 1;; ++n) {
    InStream in = InStream::from_bytes(line + "\r\n");
    if (!position_field(in, separator, n)) return fields;
    std::string sink;
    OutStream out(&sink);
    write_field(in, separator, out);
    out.flush();
    fields.push_back(sink);
  }
}

TEST(FieldSplit, CutsWhereFieldPositioningCuts) {
  struct Case {
    std::string line;
    uint16_t separator;
    std::vector<std::string> fields;
  };
  const std::vector<Case> cases = {
      {"", 0, {""}},
      {"a b", 0, {"a", "b"}},
      {"a \t b", 0, {"a", "b"}},
      {"  a", 0, {"", "a"}},
      {"a  ", 0, {"a"}},
      {"a,,b,", ',', {"a", "", "b", ""}},
      {"a b,c", ',', {"a b", "c"}},
      // A trail byte that equals the separator is no separator.
      {"\x82\x2c,x", ',', {"\x82\x2c", "x"}},
      {"\x82\x20 x", 0, {"\x82\x20", "x"}},
      // A two-byte separator is one whole character.
      {"a\x81\x40" "b\x81\x40", 0x8140, {"a", "b", ""}},
      {"\x81\x81\x40" "b", 0x8140, {"\x81\x81\x40" "b"}},
      {std::string("a\0b c", 5), 0, {std::string("a\0b", 3), "c"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(split(c.line, c.separator), c.fields) << c.line;
    EXPECT_EQ(positioned(c.line, c.separator), c.fields) << c.line;
  }
}

TEST(FieldSplit, AgreesWithFieldPositioningOnRandomLines) {
  std::mt19937 rng(29);
  const std::vector<std::string> pieces = {"a", " ", "\t", ",", "\x82\xA0", "\x81\x40",
                                           "\x82", "\x82,", "\x82 ", std::string(1, '\0'), "\x1a"};
  for (int round = 0; round < 3000; ++round) {
    std::string line;
    const int n = static_cast<int>(rng() % 12);
    for (int i = 0; i < n; ++i) line += pieces[rng() % pieces.size()];
    // A lead byte as the line's last byte would take the CR after it.
    if (!line.empty() && (static_cast<uint8_t>(line.back()) == 0x82)) line += "a";
    for (uint16_t separator : {uint16_t{0}, uint16_t{','}, uint16_t{0x8140}}) {
      EXPECT_EQ(split(line, separator), positioned(line, separator)) << round << " " << separator;
    }
  }
}

}  // namespace
}  // namespace kivo
