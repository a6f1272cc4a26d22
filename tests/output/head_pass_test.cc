// The head pass over in-memory data: the comment copy, and the table of
// contents in index order whatever the records' flags.
#include "output/head_pass.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "options/options.h"
#include "data/record_scan.h"
#include "support/run_state.h"

namespace kivo {
namespace {

struct Scanned {
  InStream in;
  std::unique_ptr<RecordTable> table;
  int n = 0;
};

Scanned scan(const std::string& bytes, const Options& options) {
  Scanned s{InStream::from_bytes(bytes), RecordTable::allocate(), 0};
  s.n = test::scan(s.in, *s.table, options);
  return s;
}

std::string head(Scanned& s, const Options& options, const char* name) {
  std::string sink;
  OutStream out(&sink);
  head_pass(options, s.in, out, *s.table, s.n, name);
  out.flush();
  return sink;
}

TEST(HeadPass, CommentCopyStopsAtTheFirstRecordLine) {
  const Options options;
  Scanned s = scan("one\r\n\r\ntwo\r\n@r\r\nbetween\r\n@s\r\n", options);
  EXPECT_EQ(head(s, options, "X"), "one\r\n\r\ntwo\r\n");
}

TEST(HeadPass, CommentCopyOfAFileThatBeginsWithARecord) {
  const Options options;
  Scanned s = scan("@r\r\nbody\r\n", options);
  EXPECT_EQ(head(s, options, "X"), "");
}

TEST(HeadPass, EntriesFollowTheIndexAndIgnoreTheFlags) {
  Options options;
  options.flags |= INDEX | COMMENTS;
  Scanned s = scan("c\r\n@first\r\n@second\r\n@third\r\n", options);
  ASSERT_EQ(s.n, 3);
  std::swap(s.table->entries()[0], s.table->entries()[2]);
  s.table->slot(1).flags = 0;
  EXPECT_EQ(head(s, options, "F"),
            "c\r\n"
            "#INDEX     3\r\n"
            "F     8: third\r\n"
            "F     7: second\r\n"
            "F     6: first\r\n");
}

TEST(HeadPass, OtherRecordMarkAndEmptyMark) {
  Options options;
  options.flags |= INDEX | COMMENTS;
  options.syntax.record_mark = "%%";
  Scanned s = scan("#INDEX old\r\nF 1: x\r\n%%a b\r\n", options);
  EXPECT_EQ(head(s, options, "F"), "#INDEX     1\r\nF     3: a b\r\n");

  // With the empty mark the first line is the first record: the header is
  // inserted and the entries show whole lines.
  options.syntax.record_mark = "";
  Scanned e = scan("l1\r\nl2\r\n", options);
  EXPECT_EQ(head(e, options, ""), "#INDEX     2\r\n     4: l1\r\n     5: l2\r\n");
}

}  // namespace
}  // namespace kivo
