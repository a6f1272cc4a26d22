// Standard input as the input: redirected from a file or fed through a pipe,
// with and without a -D name.
#include <gtest/gtest.h>

#include <string>

#include "support/e2e.h"
#include "support/text.h"

namespace kivo::test {
namespace {

// Two records, the second reaching past 64 KiB so that the record output
// seeks back across the stream's buffer, and a pipe cannot take it at once.
std::string large_input() {
  std::string s = sj("comment\n@alpha one\n two\n@beta\n");
  for (int i = 0; i < 3000; ++i) s += sj(" line of the long record, kept in the file\n");
  return s + sj("@gamma\n");
}

TEST(Stdin, RedirectedInputIsProcessedWithAnEmptyName) {
  Result r =
      run({.args = {"-e", "[$f]$n$m"}, .stdin_kind = Stdin::File, .input = "c\r\n@a\r\n@b\r\n"});
  expect_output(r, "[]    2\r\n[]    3\r\n");
}

TEST(Stdin, DashDNamesTheRedirectedInput) {
  Result r = run({.args = {"-D",
                           "books.t\x83"
                           "xt",
                           "-e", "$f$m"},
                  .stdin_kind = Stdin::File,
                  .input = "@a\r\n@b\r\n"});
  expect_output(r,
                "BOOKS.T\x83"
                "xT\r\nBOOKS.T\x83"
                "xT\r\n");
}

TEST(Stdin, DashDWithFileArgumentsNamesNothingButIsTaken) {
  // With stdin redirected, -D takes the next word even when files follow.
  Result r = run({.files = {{"a", "@a\r\n"}},
                  .args = {"-D", "a", "-e", "$f$m", "a"},
                  .stdin_kind = Stdin::File,
                  .input = "@s\r\n"});
  expect_output(r, "A\r\n");
}

TEST(Stdin, PipeGivesTheSameOutputAsARedirectedFile) {
  const std::string input = large_input();
  for (const char* format : {"$0", "$0$0", "$N$n$m"}) {
    SCOPED_TRACE(format);
    Result file =
        run({.args = {"-D", "in", "-e", format}, .stdin_kind = Stdin::File, .input = input});
    Result pipe =
        run({.args = {"-D", "in", "-e", format}, .stdin_kind = Stdin::Pipe, .input = input});
    EXPECT_EQ(file.status, 0);
    EXPECT_EQ(pipe.status, 0);
    EXPECT_EQ(pipe.out, file.out);
    EXPECT_EQ(pipe.err, "");
    EXPECT_EQ(pipe.files, file.files);  // no temporary file left behind
  }
  Result whole = run({.stdin_kind = Stdin::Pipe, .input = input});
  EXPECT_EQ(whole.out, input.substr(input.find('@')));
}

TEST(Stdin, EmptyPipeWritesNothing) {
  expect_output(run({.stdin_kind = Stdin::Pipe, .input = ""}), "");
}

TEST(Stdin, ValueMissingAtTheEndReadsNoInput) {
  for (const char* last : {"-D", "-k", "-e"}) {
    SCOPED_TRACE(last);
    expect_output(run({.args = {"-s", last}, .stdin_kind = Stdin::File, .input = "@a\r\n"}), "");
  }
}

TEST(Stdin, OverwriteHasNoEffectOnStandardInput) {
  Result r = run({.args = {"-o"}, .stdin_kind = Stdin::File, .input = "@a\r\n"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "@a\r\n");
  EXPECT_TRUE(r.files.empty());  // no "KIVO.$$$"
}

TEST(Stdin, RedirectedInputIsReadFromItsCurrentOffset) {
  // The scan starts where the offset stands; the head pass goes back to the
  // start of the file, so -c copies the lines ahead of the first record.
  const std::string data = crlf("comment\n@skipped\n@a 1\n@b 2\n");
  const long offset = static_cast<long>(crlf("comment\n@skipped\n").size());
  Result r = run(
      {.args = {"-e", "$11.$m"}, .stdin_kind = Stdin::File, .input = data, .input_offset = offset});
  expect_output(r, crlf("a\nb\n"));
  Result c = run({.args = {"-c", "-e", "$11.$m"},
                  .stdin_kind = Stdin::File,
                  .input = data,
                  .input_offset = offset});
  EXPECT_EQ(c.out, crlf("comment\na\nb\n"));
}

}  // namespace
}  // namespace kivo::test
