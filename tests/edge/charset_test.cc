// The rule at the encoding boundary as a table: for each setting and locale,
// what is converted for display, how typed values are read, whether a piped
// standard input is read as UTF-8; and the locale asked only when an answer
// needs it.
#include "edge/charset.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace kivo {
namespace {

// The locale question is handed to CharsetRule as a plain function, so a test fixes its answer and
// the result does not depend on the locale of the machine that runs it.
bool utf8_locale() { return true; }
bool c_locale() { return false; }

// A plain function has nowhere of its own to keep a count, so the count lives here. It is shared
// by the whole file: set it to 0 before a test that reads it.
int times_asked = 0;
bool counted_utf8_locale() {
  ++times_asked;
  return true;
}

// The common names of the two sets, in any case of their letters; nothing
// near them.
TEST(CharsetMode, ValuesOfTheSetting) {
  // An unset value, given as null, reads as Auto just like the empty string in the table.
  EXPECT_EQ(charset_mode(nullptr), CharsetMode::Auto);
  // The whole value must match: one space before or after, a missing letter or an extra one gives
  // Unknown, not Auto. Both "shift_jis" and "shift-jis" are names, but "utf_8" is not.
  const std::pair<const char*, CharsetMode> cases[] = {
      {"", CharsetMode::Auto},
      {"auto", CharsetMode::Auto},
      {"AUTO", CharsetMode::Auto},
      {"Auto", CharsetMode::Auto},
      {"sjis", CharsetMode::Sjis},
      {"SJIS", CharsetMode::Sjis},
      {"shift_jis", CharsetMode::Sjis},
      {"Shift_JIS", CharsetMode::Sjis},
      {"shift-jis", CharsetMode::Sjis},
      {"SHIFT-JIS", CharsetMode::Sjis},
      {"cp932", CharsetMode::Sjis},
      {"CP932", CharsetMode::Sjis},
      {"windows-31j", CharsetMode::Sjis},
      {"Windows-31J", CharsetMode::Sjis},
      {"utf-8", CharsetMode::Utf8},
      {"UTF-8", CharsetMode::Utf8},
      {"utf8", CharsetMode::Utf8},
      {"UTF8", CharsetMode::Utf8},
      {"Utf8", CharsetMode::Utf8},
      {"sjis ", CharsetMode::Unknown},
      {" utf-8", CharsetMode::Unknown},
      {"utf-", CharsetMode::Unknown},
      {"utf-88", CharsetMode::Unknown},
      {"utf_8", CharsetMode::Unknown},
      {"shiftjis", CharsetMode::Unknown},
      {"cp93", CharsetMode::Unknown},
      {"euc-jp", CharsetMode::Unknown},
      {"latin1", CharsetMode::Unknown},
      {"utf-16", CharsetMode::Unknown},
      {"\x95W", CharsetMode::Unknown},
  };
  for (const auto& [value, mode] : cases) {
    EXPECT_EQ(charset_mode(value), mode) << value;
  }
}

struct Row {
  CharsetMode mode;
  bool locale_utf8;
  bool terminal, pipe, other;  // converts_display for each kind
  ValueReading values;
  bool spool;  // converts_spool for a pipe
};

TEST(CharsetRule, EveryAnswerOfTheRule) {
  // Auto is the one mode here whose answers change with the locale. Unknown converts for a
  // terminal as Auto does under a UTF-8 locale, yet it reads values as Bytes.
  const std::vector<Row> rows = {
      {CharsetMode::Auto, true, true, false, false, ValueReading::Utf8WhenValid, false},
      {CharsetMode::Auto, false, false, false, false, ValueReading::Bytes, false},
      {CharsetMode::Sjis, true, false, false, false, ValueReading::Bytes, false},
      {CharsetMode::Sjis, false, false, false, false, ValueReading::Bytes, false},
      {CharsetMode::Utf8, true, true, true, false, ValueReading::Utf8, true},
      {CharsetMode::Utf8, false, true, true, false, ValueReading::Utf8, true},
      {CharsetMode::Unknown, true, true, false, false, ValueReading::Bytes, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message()
                 << static_cast<int>(r.mode) << " utf8 locale " << r.locale_utf8);
    // A new rule for each row, so that a locale answer kept by one rule cannot reach the next row.
    CharsetRule rule(r.mode, r.locale_utf8 ? utf8_locale : c_locale);
    EXPECT_EQ(rule.converts_display(StreamKind::Terminal), r.terminal);
    EXPECT_EQ(rule.converts_display(StreamKind::Pipe), r.pipe);
    EXPECT_EQ(rule.converts_display(StreamKind::Other), r.other);
    EXPECT_EQ(rule.value_reading(), r.values);
    EXPECT_EQ(rule.converts_spool(StreamKind::Pipe), r.spool);
    // These two answers are false in every row, so the table has no column for them.
    EXPECT_FALSE(rule.converts_spool(StreamKind::Other));
    EXPECT_FALSE(rule.converts_spool(StreamKind::Terminal));
  }
}

// No terminal and no value to read: the locale is never asked.
TEST(CharsetRule, TheLocaleIsAskedOnlyWhenAnAnswerNeedsIt) {
  // The order matters: locale_asked() is checked while still false, before value_reading(), which
  // under Auto has to ask.
  CharsetRule quiet(CharsetMode::Auto, utf8_locale);
  EXPECT_FALSE(quiet.converts_display(StreamKind::Pipe));
  EXPECT_FALSE(quiet.converts_display(StreamKind::Other));
  EXPECT_FALSE(quiet.converts_spool(StreamKind::Pipe));
  EXPECT_FALSE(quiet.locale_asked());
  EXPECT_EQ(quiet.value_reading(), ValueReading::Utf8WhenValid);
  EXPECT_TRUE(quiet.locale_asked());

  CharsetRule terminal(CharsetMode::Auto, utf8_locale);
  EXPECT_TRUE(terminal.converts_display(StreamKind::Terminal));
  EXPECT_TRUE(terminal.locale_asked());

  // The first display question asks the locale and the next two reuse its answer, so three
  // questions make one call.
  times_asked = 0;
  CharsetRule once(CharsetMode::Auto, counted_utf8_locale);
  once.converts_display(StreamKind::Terminal);
  once.value_reading();
  once.converts_display(StreamKind::Terminal);
  EXPECT_EQ(times_asked, 1);

  // A mode set by name settles both answers alone, even for a terminal.
  for (CharsetMode mode : {CharsetMode::Sjis, CharsetMode::Utf8}) {
    CharsetRule set(mode, utf8_locale);
    set.converts_display(StreamKind::Terminal);
    set.value_reading();
    EXPECT_FALSE(set.locale_asked()) << static_cast<int>(mode);
  }
}

}  // namespace
}  // namespace kivo
