// References to other data files: "$[NAME]" and an addressed macro take
// text from the record at the same position in file NAME. The names are
// checked at start-up; a failed reference silently ends the record.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "support/e2e.h"
#include "support/messages.h"
#include "support/text.h"

namespace kivo::test {
namespace {

using Files = std::map<std::string, std::string>;

const std::string kA = sj("@a0 3\n line\n@a1 1\n@a2 2\n");
const std::string kB = sj("@b0 p\n@b1 q\nmore\n@b2 r\n");

// Status 1 and the message `err` only.
void expect_error(const Result& r, const std::string& err) { expect_output(r, "", err, 1); }

TEST(References, RecordsArePairedByPositionWhateverTheOrder) {
  struct Case {
    std::vector<std::string> options;
    std::string out;
  } cases[] = {
      {{}, "a0 b0\na1 b1\na2 b2\n"},
      {{"-r"}, "a2 b2\na1 b1\na0 b0\n"},
      {{"-k", "a1"}, "a1 b1\n"},
      {{"-a12", "-s"}, "a1 b1\na2 b2\na0 b0\n"},
      {{"-k", "a1", "-u"}, "a0 b0\na2 b2\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.options;
    for (const char* a : {"-e", "$11. $[B]11.$m", "A"}) args.push_back(a);
    Result r = run({.files = {{"A", kA}, {"B", kB}}, .args = args});
    SCOPED_TRACE(args[0]);
    expect_output(r, crlf(c.out));
  }
}

TEST(References, OtherFileWithFewerRecordsAndCommentLines) {
  // B's comment lines are not records: record 0 of B is b0. Beyond its
  // last record "." writes nothing and "-" and "+" write CR LF; a file with
  // no records at all is the same for every record.
  Files files = {
      {"A", kA}, {"B", sj("comment\n#INDEX     9\n@b0 p\n@b1 q\n")}, {"E", sj("only comments\n")}};
  Result r = run({.files = files, .args = {"-e", "$11.:$[B]11.|$[B]12-$[E]11.$[E]11+", "A"}});
  expect_output(r, sj("a0:b0|p\n\n"
                      "a1:b1|q\n\n"
                      "a2:|\n\n"));
}

TEST(References, EveryAddressedFormAfterTheName) {
  Files files = {{"A", kA}, {"B", kB}};
  Result r = run({.files = files, .args = {"-e", "$[B]1P0102<$[B]12+>$[B]11R04|$[B]21.$m", "A"}});
  expect_output(r, sj("b0<p\n>  b0|\n"
                      "b1<q\nmore\n>  b1|more\n"
                      "b2<r\n>  b2|\n"));
}

TEST(References, LineCharacterZeroAfterANameAddressesNothing) {
  Result r = run({.files = {{"A", kA}, {"B", kB}}, .args = {"-e", "<$[B]01.>", "A"}});
  expect_output(r, "<><><>");
}

TEST(References, NameInTwoCasesIsOneEntry) {
  // Ten names with b and B counted once: within the limit.
  std::string format = "$[b]11.$[B]11.";
  Files files = {{"A", kA}, {"b", kB}};
  for (int i = 1; i <= 9; ++i) {
    std::string name = concat("f", std::to_string(i));
    format += "$[" + name + "]11.";
    files[name] = sj("@" + name + "\n");
  }
  Result r = run({.files = files, .args = {"-e", format + "$m", "A"}});
  expect_output(r, sj("b0b0f1f2f3f4f5f6f7f8f9\nb1b1\nb2b2\n"));
}

TEST(References, ElevenNamesEndTheRunBeforeAnyOutput) {
  // Message 3 comes during the walk, before any file is opened (none of
  // these exist).
  std::string format;
  for (int i = 1; i <= 11; ++i) format += "$[F" + std::to_string(i) + "]11.";
  Result r = run({.files = {{"A", kA}}, .args = {"-e", format, "A"}});
  expect_error(r, msg::too_many_files());
}

TEST(References, FileThatCannotBeOpenedIsNamedUpperCased) {
  Files files = {{"A", kA}, {"B", kB}};
  struct Case {
    std::string format, shown;
  } cases[] = {
      {"$[B]11.$[missing.dat]11.", "MISSING.DAT"},
      // The trail byte of a double-byte character is not upper-cased.
      {"$[\x83"
       "ab]11.",
       "\x83"
       "aB"},
      // A name collected from inside a string of relative addressing, where
      // the output walk never takes it for a reference, is still checked.
      {"$s1/$[gone]/.", "GONE"},
  };
  for (const Case& c : cases) {
    Result r = run({.files = files, .args = {"-e", c.format, "A"}});
    expect_error(r, msg::cannot_open(c.shown));
  }
}

TEST(References, NamesAreOpenedAsWrittenElseIgnoringCase) {
  Files files = {{"A", kA}, {"b.dat", kB}, {"C.DAT", sj("@c0\n")}};
  Result r = run({.files = files, .args = {"-e", "$[B.DAT]11.$[c.dat]11.$m", "A"}});
  expect_output(r, sj("b0c0\nb1\nb2\n"));
}

TEST(References, NameLengthLimitIs32Bytes) {
  std::string name32(32, 'N');
  std::string name33(33, 'N');
  Files files = {{"A", kA}, {name32, kB}};
  Result ok = run({.files = files, .args = {"-e", "$[" + name32 + "]11.$m", "A"}});
  expect_output(ok, sj("b0\nb1\nb2\n"));

  // The 33-byte name is malformed: it ends every record there, and the
  // collection stops at it, so the missing file after it is never checked.
  Result cut =
      run({.files = files, .args = {"-e", "$11.<$[" + name33 + "]11.>$[MISSING]11.$m", "A"}});
  expect_output(cut, "a0<a1<a2<");
}

TEST(References, MalformedOrUnknownReferenceEndsTheRecord) {
  Files files = {{"A", kA}, {"B", kB}};
  struct Case {
    std::string format, out;
  } cases[] = {
      {"$11.$[]12.$[MISSING]11.$m", "a0a1a2"},
      {"$11.$[B]", "a0a1a2"},    // nothing after the name
      {"$11.$[B", "a0a1a2"},     // no closing bracket
      {"$11.$[\x83", "a0a1a2"},  // a lead byte at the end of the format
      // The malformed name inside the string stops the collection, so B is
      // not in the table when the output walk reaches its reference.
      {"<$s1/$[]/.>$[B]11.$m", "<><><>"},
  };
  for (const Case& c : cases) {
    Result r = run({.files = files, .args = {"-e", c.format, "A"}});
    SCOPED_TRACE(c.format);
    expect_output(r, c.out);
  }
}

TEST(References, DoubleByteNameWhoseTrailByteIsABracket) {
  std::string name = "\x83\x5D.dat";  // the trail byte of the katakana is "]"
  Files files = {{"A", kA}, {name, kB}};
  Result r = run({.files = files, .args = {"-e", "$[" + name + "]11.$m", "A"}});
  expect_output(r, sj("b0\nb1\nb2\n"));
}

TEST(References, ReferenceInAFormatFileIsCollected) {
  Files files = {{"A", kA}, {"B", kB}, {"R.SCR", "$11. $[B]11.\r\n"}};
  Result r = run({.files = files, .args = {"-e", "$FR.SCR", "A"}});
  expect_output(r, sj("a0 b0\na1 b1\na2 b2\n"));

  files.erase("B");
  Result missing = run({.files = files, .args = {"-e", "$FR.SCR", "A"}});
  expect_error(missing, msg::cannot_open("B"));
}

TEST(References, ManyRecordsInReverseOrder) {
  // Exercises the walk of the other file from its end backwards: every
  // record must still meet its own partner.
  std::string a, b, expected;
  for (int i = 0; i < 3000; ++i) {
    a += "@a" + std::to_string(i) + "\r\n";
    b += "@b" + std::to_string(i) + "\r\n" + (i % 3 == 0 ? " x\r\n" : "");
  }
  for (int i = 2999; i >= 0; --i) {
    expected += concat("a", std::to_string(i), "=b", std::to_string(i), "\r\n");
  }
  Files files = {{"A", a}, {"B", "comment\r\n" + b}};
  Result r = run({.files = files, .args = {"-r", "-e", "$11.=$[B]11.$m", "A"}});
  expect_output(r, expected);
}

TEST(References, OtherFileIsReadWithTheRecordMarkInForce) {
  Files files = {{"A", sj("%a0\n%a1\n")}, {"B", sj("@x\n%b0\n@y\n%b1\n")}};
  Result r = run({.files = files, .args = {"-@", "%", "-e", "$[B]11.$m", "A"}});
  expect_output(r, sj("b0\nb1\n"));
}

}  // namespace
}  // namespace kivo::test
