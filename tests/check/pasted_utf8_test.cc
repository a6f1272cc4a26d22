// UTF-8 pasted into Shift-JIS lines: the runs that are found, and the
// Shift-JIS lines that hold UTF-8 sequences by chance and are no run.
#include "check/pasted_utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/text.h"

namespace kivo {
namespace {

// A run in a form that can be compared and printed. Offset and length count bytes of the input,
// not characters.
struct Found {
  size_t offset;
  size_t length;
  std::string sjis;
  bool operator==(const Found&) const = default;
};

// Lets a failed comparison show a run as 8+15 and its quoted bytes.
std::ostream& operator<<(std::ostream& os, const Found& f) {
  return os << f.offset << "+" << f.length << " " << testing::PrintToString(f.sjis);
}

// The finder is new for each call, so the cases share nothing but trips, which remembers the
// characters already asked.
std::vector<Found> runs_in(Cp932Trips& trips, const std::string& lines) {
  PastedUtf8 pasted(trips);
  std::vector<PastedRun> runs;
  pasted.find({reinterpret_cast<const uint8_t*>(lines.data()), lines.size()}, &runs);
  std::vector<Found> found;
  for (const PastedRun& r : runs) found.push_back({r.offset, r.length, r.sjis});
  return found;
}

TEST(PastedUtf8, RunsFoundAndShiftJisLeftAlone) {
  std::unique_ptr<Cp932Trips> trips = Cp932Trips::open();
  // open() gives null where code page 932 is not available, and the loop below dereferences trips.
  ASSERT_TRUE(trips);
  using test::sjis;
  struct Case {
    const char* what;
    std::string lines;
    std::vector<Found> want;
  };
  // In the first case eight ASCII bytes precede five characters of three bytes each, hence offset
  // 8 and length 15. An empty list means no run at all, not a shorter one: 漱石 directly before
  // Shift-JIS bytes is passed over whole, and so is a single 漱.
  const std::vector<Case> cases = {
      {"after a blank", " mute / すいません\r\n", {{8, 15, sjis("すいません")}}},
      {"at the start of the lines", "漱石\r\n", {{0, 6, sjis("漱石")}}},
      {"after the mark, up to a blank", "@夏目漱石 x\r\n", {{1, 12, sjis("夏目漱石")}}},
      {"at the end of the lines", "@a 漱石", {{3, 6, sjis("漱石")}}},
      {"on a later line", "@a\r\n b すいません\r\n", {{7, 15, sjis("すいません")}}},
      {"two on a line", "漱石 (すいません)\r\n",
       {{0, 6, sjis("漱石")}, {8, 15, sjis("すいません")}}},
      {"a full-width form and a character that comes back as another", "x〜１\r\n",
       {{1, 6, "\x81\x60\x82\x50"}}},
      {"one character only", "x漱 y\r\n", {}},
      {"followed by Shift-JIS", "a漱石" + sjis("あ") + "\r\n", {}},
      {"after a trail byte below 0x80", sjis("ア") + "漱石\r\n", {}},
      {"characters of no Shift-JIS form", "a㐀㐀\r\n", {}},
      {"characters of no class", "a αβ ☃☃\r\n", {}},
      {"Shift-JIS: 設定した", sjis("@設定した\r\n"), {}},
      {"Shift-JIS: やか", sjis("@やか\r\n"), {}},
      {"Shift-JIS: a 閾値 line", sjis("しきい値 (閾値) を 3 に設定した 閾値閾値\r\n"), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Whole lists are compared, so an extra run fails as surely as a missing one.
    EXPECT_EQ(runs_in(*trips, c.lines), c.want);
  }
}

}  // namespace
}  // namespace kivo
