// Reading option words into the options, and the -i reset and -kw rule.
#include "run/command_line.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "options/options.h"
#include "support/argv.h"
#include "support/text.h"
#include "text/names.h"

namespace kivo {
namespace {

// Everything a parse decides, compared as a whole.
struct State {
  // The defaults describe a parse that was given no options, so a case has to name only what its
  // words change.
  ParseOutcome outcome = ParseOutcome::Run;
  uint16_t flags = 0;
  int line = 1;
  int field = 1;
  uint16_t separator = 0;
  std::string mark = "@";
  std::string s1, s2, keyword, search, completion;
  std::string format = "$0";
  bool tag = false;
  std::optional<std::string> stdin_name;
  int first_file = 1;
  std::string bad;  // the value word that could not be converted
  // Takes in every member by itself, so a new one is compared at once; the printing below has to
  // be extended by hand.
  bool operator==(const State&) const = default;
};

// Lets gtest print both states when they differ. std::hex stays in force until std::dec undoes it.
// The mark and the bad word go through PrintToString because they may hold control bytes or broken
// characters.
std::ostream& operator<<(std::ostream& os, const State& s) {
  return os << "outcome " << static_cast<int>(s.outcome) << " flags 0x" << std::hex << s.flags
            << std::dec << " a" << s.line << "," << s.field << " sep 0x" << std::hex << s.separator
            << std::dec << " mark " << testing::PrintToString(s.mark) << " s1 " << s.s1 << " s2 "
            << s.s2 << " k " << s.keyword << " K " << s.search << " f " << s.completion << " e "
            << s.format << " tag " << s.tag << " D " << s.stdin_name.value_or("(none)") << " first "
            << s.first_file << " bad " << testing::PrintToString(s.bad);
}

using Words = test::Argv;

// With `utf8`, option values are read as UTF-8; the words themselves must
// stay as given (the upper-casing of -f and -D values in place aside).
State parse(const std::vector<std::string>& words, bool redirected, bool utf8 = false) {
  Options options;
  // Has to be set before the parse, which looks at it to decide whether -D takes effect. It is
  // cleared again when the flags are copied, so the cases need not expect it.
  if (redirected) options.flags |= STDIN_REDIRECTED;
  Words w(words);
  CommandLine line;
  State s;
  ValueConversion conversion;
  // Without a conversion the values stay the bytes that were typed.
  s.outcome = parse_options(w.argc(), w.argv(), &options, &line, utf8 ? &conversion : nullptr);
  for (size_t i = 0; i < words.size(); ++i) {
    // The program name takes storage[0], so word i is at i + 1. Testing i == 0 first keeps words[i
    // - 1] from reaching before the list.
    if (words[i] != w.storage[i + 1] && (i == 0 || words[i - 1] != "-D")) {
      ADD_FAILURE() << "word " << i << " changed: " << w.storage[i + 1];
    }
  }
  // Null when every value could be converted, and a std::string must not be assigned from null.
  if (line.bad_value != nullptr) s.bad = line.bad_value;
  s.flags = options.flags & ~STDIN_REDIRECTED;
  s.line = options.address.address_line;
  s.field = options.address.address_field;
  s.separator = options.syntax.separator;
  s.mark = options.syntax.record_mark;
  // The options hold plain char pointers, so the texts are copied while the words and `line` still
  // exist.
  s.s1 = options.address.line_string;
  s.s2 = options.address.field_string;
  s.keyword = options.keyword;
  s.search = options.search_string;
  s.completion = options.completion_name;
  s.format = options.format;
  s.tag = line.tag_mode;
  s.stdin_name = line.stdin_name;
  s.first_file = line.first_file;
  return s;
}

// `expect` receives the default state and turns it into the wanted one. `redirected` and `utf8`
// are passed on to parse().
struct Case {
  std::vector<std::string> words;
  std::function<void(State&)> expect;
  bool redirected = false;
  bool utf8 = false;
};

void check(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.words));
    State want;
    // The index just past the last word, counting the program name: two words give 3. It means
    // that no file argument was found. It is set before `expect` runs, so that a case can put its
    // own value there.
    want.first_file = static_cast<int>(c.words.size()) + 1;
    c.expect(want);
    EXPECT_EQ(parse(c.words, c.redirected, c.utf8), want);
  }
}

// For each parse that ends in anything but Run, first_file is 0. The outcome is captured by value
// because the returned function outlives this call.
auto outcome(ParseOutcome o) {
  return [o](State& s) {
    s.outcome = o;
    s.first_file = 0;
  };
}

TEST(ParseOptions, FlagsAndIgnoredTrailingCharacters) {
  // Only the letters that make up an option count: "-sr" is -s and does not also reverse. Of -dl
  // and -df the later one decides, so -df takes DEDUPE_BY_LINE away again. -i sets nothing but its
  // own flag here, as its other effects belong to apply_index_reset.
  check({
      {{}, [](State&) {}},
      {{"-sr"}, [](State& s) { s.flags |= SORT; }},
      {{"-kwx"}, [](State& s) { s.flags |= KEY_WILDCARD; }},
      {{"-kn"}, [](State& s) { s.flags |= KEY_NUMERIC; }},
      {{"-c", "-s", "-r", "-u"}, [](State& s) { s.flags |= COMMENTS | SORT | REVERSE | INVERT; }},
      {{"-dl", "-df"}, [](State& s) { s.flags |= DEDUPE; }},
      {{"-df", "-dl"}, [](State& s) { s.flags |= DEDUPE | DEDUPE_BY_LINE; }},
      {{"-o"}, [](State& s) { s.flags |= OVERWRITE | COMMENTS; }},
      {{"-i"}, [](State& s) { s.flags |= INDEX; }},
      {{"-T", "-Tx"}, [](State& s) { s.tag = true; }},
  });
}

TEST(ParseOptions, ValuesTakeTheNextWord) {
  // The next word is the value even if it looks like an option, as "-s" after -k. A separator is
  // packed from at most two bytes, the first one high: "ab" and "abc" both give 0x6162. An empty
  // separator value leaves the earlier one in force, so the TAB (9) stays, whereas an empty mark
  // replaces the mark.
  check({
      {{"-k", "-s"}, [](State& s) { s.keyword = "-s"; }},
      {{"-kk", "w"}, [](State& s) { s.keyword = "w"; }},
      {{"-K", "str"}, [](State& s) { s.search = "str"; }},
      {{"-e", "$n$m"}, [](State& s) { s.format = "$n$m"; }},
      {{"-e", ""}, [](State& s) { s.format = ""; }},
      {{"-f",
        "ab\x83"
        "c.d"},
       [](State& s) {
         s.completion =  // kept as written: it is opened so
             "ab\x83"
             "c.d";
       }},
      {{"-@", ""}, [](State& s) { s.mark = ""; }},
      {{"-@", "##"}, [](State& s) { s.mark = "##"; }},
      {{"-@L"}, [](State& s) { s.mark = "\x0c"; }},
      {{"-@", "x", "-@L"}, [](State& s) { s.mark = "\x0c"; }},
      {{"-,", "ab"}, [](State& s) { s.separator = 0x6162; }},
      {{"-,", "abc"}, [](State& s) { s.separator = 0x6162; }},
      {{"-,", "|"}, [](State& s) { s.separator = '|'; }},
      {{"-,", "\x81\x41"}, [](State& s) { s.separator = 0x8141; }},
      {{"-,", "\xff"}, [](State& s) { s.separator = 0xff; }},
      {{"-,I", "-,", ""}, [](State& s) { s.separator = 9; }},
      {{"-,Ix"}, [](State& s) { s.separator = 9; }},
  });
}

TEST(ParseOptions, AddressRule) {
  check({
      {{"-a12"}, [](State& s) { s.field = 2; }},
      {{"-a1"}, [](State& s) { s.field = 0; }},
      {{"-a"}, [](State& s) { s.line = s.field = 0; }},
      {{"-a0x"}, [](State& s) { s.line = 0, s.field = 33; }},
      {{"-aZz"}, [](State& s) { s.line = s.field = 35; }},
      {{"-a#9"}, [](State& s) { s.line = 0, s.field = 9; }},
      {{"-a52", "-as3", "w"}, [](State& s) { s.line = 5, s.field = 3, s.s1 = "w"; }},
      {{"-a52", "-a2s", "w"}, [](State& s) { s.line = 2, s.field = 2, s.s2 = "w"; }},
      {{"-as", "w"}, [](State& s) { s.field = 0, s.s1 = "w"; }},
      {{"-ass", "x", "y"}, [](State& s) { s.s1 = "x", s.s2 = "y"; }},
      {{"-aSs", "y"}, [](State& s) { s.line = 28, s.s2 = "y"; }},
  });
}

TEST(ParseOptions, FileArgumentsEndTheOptions) {
  // first_file is an index into argv, so a file as the first word gives 1, and options after a
  // file are not read. Without redirected input -D takes no value: its name becomes the first
  // file, and a -D at the end is no error. With it the name is put in upper case, except that the
  // "a" after 0x83 is a trail byte and stays.
  check({
      {{"a", "-s"}, [](State& s) { s.first_file = 1; }},
      {{"-s", "file", "-r"}, [](State& s) { s.flags |= SORT, s.first_file = 2; }},
      {{"-D", "name"}, [](State& s) { s.first_file = 2; }},  // stdin from a terminal
      {{"-D",
        "n\x83"
        "a.b"},
       [](State& s) {
         s.stdin_name =
             "N\x83"
             "a.B";
       },
       true},
      {{"-D", "-s"}, [](State& s) { s.stdin_name = "-S"; }, true},
      {{"-D"}, [](State&) {}},
  });
}

TEST(ParseOptions, ValuesRunningPastTheLastWord) {
  // A value that is missing reads as an empty string, which shows where the default is something
  // else: the format becomes "" instead of "$0" and the mark "" instead of "@". Options before it
  // stay set, and of two strings the one that was there is kept.
  check({
      {{"-k"}, outcome(ParseOutcome::Exhausted)},
      {{"-s", "-e"},
       [](State& s) { outcome(ParseOutcome::Exhausted)(s), s.flags |= SORT, s.format = ""; }},
      {{"-ass", "x"}, [](State& s) { outcome(ParseOutcome::Exhausted)(s), s.s1 = "x"; }},
      {{"-ass"}, outcome(ParseOutcome::Exhausted)},
      {{"-D"}, [](State& s) { outcome(ParseOutcome::Exhausted)(s), s.stdin_name = ""; }, true},
      {{"-f"}, outcome(ParseOutcome::Exhausted)},
      {{"-@"}, [](State& s) { outcome(ParseOutcome::Exhausted)(s), s.mark = ""; }},
  });
}

TEST(ParseOptions, HelpAndUsageErrorsStopReading) {
  // Reading ends at the first word that asks for help or is wrong, so -x after -h is never
  // reached, while in the last case -x comes first and wins. Only a 2 right after the h selects
  // the macro help.
  check({
      {{"-h", "-x"}, outcome(ParseOutcome::Help)},
      {{"-hx"}, outcome(ParseOutcome::Help)},
      {{"-h3"}, outcome(ParseOutcome::Help)},
      {{"-h2"}, outcome(ParseOutcome::MacroHelp)},
      {{"-h2x"}, outcome(ParseOutcome::MacroHelp)},
      {{"-s", "-x", "-h"}, [](State& s) { outcome(ParseOutcome::Usage)(s), s.flags |= SORT; }},
  });
  // Case matters, so -S, -H and "-,i" are unknown. -d needs its second letter, and -k, -@ and "-,"
  // take only certain ones.
  for (const char* bad : {"-x", "-", "--", "-d", "-dx", "-@x", "-,x", "-kq", "-S", "-H", "-,i"}) {
    SCOPED_TRACE(bad);
    // The -s after the bad word shows that reading stopped there.
    State s = parse({bad, "-s"}, false);
    EXPECT_EQ(s.outcome, ParseOutcome::Usage);
    EXPECT_FALSE(s.flags & SORT);
  }
}

TEST(IndexReset, DataModeUndoesSelectionAndOrdering) {
  // Sets every option that the reset must undo next to those it must keep.
  Words w({"-s", "-r", "-u", "-kw", "-kn", "-dl", "-a23", "-as1", "x",  "-a1s", "y",  "-k", "k*",
           "-K", "z",  "-e", "$n",  "-i",  "-o",  "-@",   "#",    "-,", ",",    "-f", "c"});
  Options options;
  CommandLine line;
  ASSERT_EQ(parse_options(w.argc(), w.argv(), &options, &line), ParseOutcome::Run);
  // Run in this order, the wildcard rule finds neither KEY_WILDCARD nor a keyword. The other way
  // round it would first turn "k*" into "k" and set KEY_PREFIX.
  apply_index_reset(line, &options);
  apply_wildcard_rule(&options, &line);
  // An exact comparison, so any flag left over from -s, -r, -u, -kw, -kn or -dl fails it.
  EXPECT_EQ(options.flags, INDEX | OVERWRITE | COMMENTS);
  EXPECT_EQ(options.address.address_line, 1);
  EXPECT_EQ(options.address.address_field, 1);
  EXPECT_STREQ(options.address.line_string, "");
  EXPECT_STREQ(options.address.field_string, "");
  EXPECT_STREQ(options.keyword, "");
  EXPECT_STREQ(options.search_string, "");
  EXPECT_STREQ(options.format, "$0");
  // Mark, separator and completion name survive, unlike the options that select, order or format
  // records.
  EXPECT_EQ(options.syntax.record_mark, "#");
  EXPECT_EQ(options.syntax.separator, ',');
  EXPECT_STREQ(options.completion_name, "c");
}

TEST(IndexReset, TagModeResetsNothing) {
  Words w({"-T", "-i", "-s", "-a23", "-k", "k", "-e", "$n"});
  Options options;
  CommandLine line;
  ASSERT_EQ(parse_options(w.argc(), w.argv(), &options, &line), ParseOutcome::Run);
  apply_index_reset(line, &options);
  // Line, field, keyword and format keep their values as well, although the words include -i.
  EXPECT_EQ(options.flags, INDEX | SORT);  // COMMENTS stays clear
  EXPECT_EQ(options.address.address_line, 2);
  EXPECT_EQ(options.address.address_field, 3);
  EXPECT_STREQ(options.keyword, "k");
  EXPECT_STREQ(options.format, "$n");
}

// Text values with a byte above 0x7F are converted from UTF-8; file names
// (the -f name, file arguments, the names in a format) and values under the
// default never are.
TEST(ParseOptions, ValuesTypedInUtf8) {
  const std::string soseki = test::sjis("漱石");
  // Conversion comes before the other steps on a value. The separator "、" is E3 80 81 in UTF-8 and
  // would pack to 0xE380; converted first, it gives 0x8141. In the long format the name between
  // "$[" and "]" stays as typed, "$$" makes the bracket after it plain text that is converted, and
  // an unclosed "$[" takes the rest as a name. The word after -D is converted only when -D uses
  // it, and otherwise stays a file argument.
  check({
      {{"-k", "漱石", "-K", "漱石", "-e", "$11.漱石"},
       [&](State& s) { s.keyword = s.search = soseki, s.format = "$11." + soseki; },
       false,
       true},
      {{"-as2", "ﾖﾐ", "-ass", "出版", "ｱ"},
       [](State& s) { s.field = 2, s.s1 = test::sjis("出版"), s.s2 = test::sjis("ｱ"); },
       false,
       true},
      {{"-@", "★", "-,", "、"},
       [](State& s) { s.mark = test::sjis("★"), s.separator = 0x8141; },
       false,
       true},
      {{"-D", "名簿.txt"}, [](State& s) { s.stdin_name = test::sjis("名簿.TXT"); }, true, true},
      {{"-D", "名簿.txt"}, [](State& s) { s.first_file = 2; }, false, true},
      {{"-f", "名簿.txt", "漱石.txt"},
       [](State& s) { s.completion = "名簿.txt", s.first_file = 3; },
       false,
       true},
      {{"-e", "$F書式.scr"}, [](State& s) { s.format = "$F書式.scr"; }, false, true},
      {{"-e", "$[名簿.txt]11.／$11.$$[漢]$[表"},
       [](State& s) { s.format = "$[名簿.txt]11." + test::sjis("／$11.$$[漢]$[") + "表"; },
       false,
       true},
      {{"-k", "漱石"}, [](State& s) { s.keyword = "漱石"; }},
      {{"-k", "abc", "-e", "$n$m"},
       [](State& s) { s.keyword = "abc", s.format = "$n$m"; },
       false,
       true},
  });
}

// A value that is not UTF-8 or has no Shift-JIS form stops the parse even
// when help would follow; the word is kept as given for the message.
TEST(ParseOptions, AValueThatCannotBeConvertedStopsReading) {
  // Builds on outcome(), so first_file is expected to be 0 as after any parse that stops.
  auto bad = [](const char* word) {
    return [word](State& s) {
      outcome(ParseOutcome::BadValue)(s);
      s.bad = word;
    };
  };
  // The option still receives the word as typed. Of several bad values the first is reported, so
  // the 0xFF after -k is never read and the keyword stays empty. With -ass both words are taken
  // before the stop, which is why s2 is "x". The name after -f is not converted, so 0xFF there is
  // no fault and the parse goes on to -k.
  check({
      {{"-k", "\x82\xA0", "-h"},
       [&](State& s) { bad("\x82\xA0")(s), s.keyword = "\x82\xA0"; },
       false,
       true},
      {{"-s", "-e", "😀", "-k", "\xFF"},
       [&](State& s) { bad("😀")(s), s.flags |= SORT, s.format = "😀"; },
       false,
       true},
      {{"-ass", "\xFF", "x"},
       [&](State& s) { bad("\xFF")(s), s.s1 = "\xFF", s.s2 = "x"; },
       false,
       true},
      {{"-D", "\xE5\xAE"},
       [&](State& s) { bad("\xE5\xAE")(s), s.stdin_name = "\xE5\xAE"; },
       true,
       true},
      {{"-f", "\xFF", "-k", "a"},
       [](State& s) { s.completion = "\xFF", s.keyword = "a"; },
       false,
       true},
  });
}

TEST(WildcardRule, Cases) {
  struct Case {
    const char* keyword;
    bool wildcard;
    const char* after;
    bool prefix;
  };
  // One star at the end is dropped and turns the key into a prefix: "**" becomes "*" and a lone
  // "*" the empty prefix. A star inside the word changes nothing, and neither does any star
  // without -kw.
  const Case cases[] = {
      {"*", true, "", true},
      {"abc*", true, "abc", true},
      {"**", true, "*", true},
      {"abc\\*", true, "abc\\*", false},
      {"\x95\x5c*", true, "\x95\x5c*", false},  // a trail byte 0x5C escapes too
      {"a*b", true, "a*b", false},
      {"abc", true, "abc", false},
      {"", true, "", false},
      {"abc*", false, "abc*", false},
      {"*", false, "*", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keyword);
    Options options;
    CommandLine line;
    // A writable copy to which `options` points. Since it must come out unchanged, the shortened
    // keyword cannot be made by cutting this word short.
    std::string word = c.keyword;
    options.keyword = word.data();
    if (c.wildcard) options.flags |= KEY_WILDCARD;
    apply_wildcard_rule(&options, &line);
    EXPECT_EQ(word, c.keyword);  // the word itself stays as given
    EXPECT_STREQ(options.keyword, c.after);
    EXPECT_EQ(options.has(KEY_PREFIX), c.prefix);
  }
}

TEST(ParseOptions, AValueMissingAtTheEndLeavesNoDanglingString) {
  // The options must still read the empty string after the parse.
  Words w({"-kw", "-k"});
  Options options;
  CommandLine line;
  ASSERT_EQ(parse_options(w.argc(), w.argv(), &options, &line), ParseOutcome::Exhausted);
  std::string clobber(64, 'x');  // reuse the stack the parse used
  // The keyword must point to an empty string that outlives parse_options, neither null nor into a
  // buffer of that call.
  EXPECT_STREQ(options.keyword, "");
  // The keyword has no last character here, and the rule must cope with that although KEY_WILDCARD
  // is set.
  apply_wildcard_rule(&options, &line);
  EXPECT_STREQ(options.keyword, "");
  EXPECT_FALSE(options.has(KEY_PREFIX));
}

TEST(Options, DigitValue) {
  // Letters count from 10 in either case, so s is 10 + 18 = 28. Everything that is neither digit
  // nor letter gives 0, the same as the digit 0, and callers cannot tell them apart.
  const std::pair<uint8_t, int> cases[] = {{'0', 0},  {'9', 9},  {'a', 10}, {'z', 35}, {'A', 10},
                                           {'Z', 35}, {'s', 28}, {'#', 0},  {0, 0},    {0x82, 0}};
  // Printed as a number, since a uint8_t would go to the stream as a character.
  for (auto [b, v] : cases) EXPECT_EQ(digit_value(b), v) << int{b};
}

TEST(Options, UpperCaseNamePassesOverTrailBytes) {
  // The literals are split because a hex escape runs on over every hex digit that follows: written
  // in one piece, 0x83 and the "a" would be a single escape. In the second case "a" and the first
  // "b" are trail bytes and stay, and only the z changes.
  const std::pair<std::string, std::string> cases[] = {
      {"abc.txt", "ABC.TXT"},
      {"\x83"
       "a\x83"
       "bz",
       "\x83"
       "a\x83"
       "bZ"},
      {"a\xa0"
       "b",
       "A\xa0"
       "B"},               // half-width katakana is single-byte
      {"x\x83", "X\x83"},  // a lead byte at the end
      {"", ""},
  };
  for (const auto& [in, out] : cases) {
    // The name is changed in place, so the test needs a writable copy; the function returns the
    // pointer it was given.
    std::string s = in;
    EXPECT_EQ(upper_case_name(s.data()), s.data());
    EXPECT_EQ(s, out);
  }
}

// Takes the place of a look at the real locale, so the result does not depend on where the test
// runs.
bool utf8_locale() { return true; }

// On a UTF-8 locale with no setting, a valid UTF-8 value is converted and
// remembered as a guess; one that is not UTF-8 is taken as typed. A format
// converted from UTF-8 keeps its names as typed, the last -e deciding.
TEST(ParseOptions, ValuesReadOnAGuess) {
  struct Case {
    std::vector<std::string> words;
    std::string keyword;
    const char* guessed;  // null: none
    bool names_as_given;
  };
  const std::string sjis_key = test::sjis("漱石");
  // CE B3 would also be two half-width katakana in Shift-JIS, yet being valid UTF-8 it is
  // converted, and the guess is remembered. The Shift-JIS key is not valid UTF-8 and stays as
  // typed. Of two formats the first leaves its guess behind, but the second decides
  // format_names_as_given. A format with nothing but a name after $F counts as no guess.
  const std::vector<Case> cases = {
      {{"-k", "abc", "f"}, "abc", nullptr, false},
      {{"-k", sjis_key, "f"}, sjis_key, nullptr, false},
      {{"-k", "漱石", "f"}, sjis_key, "漱石", false},
      {{"-K", "x", "-k", "\xCE\xB3", "f"}, "\x83\xC1", "\xCE\xB3", false},  // CE B3 is γ
      {{"-e", "$[あ]11.", "f"}, "", "$[あ]11.", true},
      {{"-e", "$[あ]11.", "-e", "$11.", "f"}, "", "$[あ]11.", false},
      {{"-e", "$F書式", "f"}, "", nullptr, false},
      {{"-e", "$[\x82\xA0]11.", "f"}, "", nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.words));
    Options options;
    Words w(c.words);
    CommandLine line;
    // Rule, conversion and command line are made anew for each case, so no guess carries over to
    // the next.
    CharsetRule rule(CharsetMode::Auto, utf8_locale);
    ValueConversion conversion(rule);
    // Also holds for the values that are not UTF-8, which under a fixed UTF-8 setting would end in
    // BadValue.
    EXPECT_EQ(parse_options(w.argc(), w.argv(), &options, &line, &conversion),
              ParseOutcome::Run);
    EXPECT_EQ(std::string(options.keyword), c.keyword);
    // The word is remembered as it was typed, before conversion. Null is replaced by a text first,
    // because a std::string cannot be made from it.
    EXPECT_EQ(line.guessed_value == nullptr ? "(none)" : std::string(line.guessed_value),
              c.guessed == nullptr ? "(none)" : std::string(c.guessed));
    EXPECT_EQ(line.format_names_as_given, c.names_as_given);
  }
}

}  // namespace
}  // namespace kivo
