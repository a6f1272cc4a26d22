// The head pass over in-memory data: the comment copy, and the table of
// contents in index order whatever the records' flags.
#include "output/head_pass.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "data/record_scan.h"
#include "run/options.h"

namespace kivo {
namespace {

struct Scanned {
  InStream in;
  std::unique_ptr<RecordTable> table;
  int n = 0;
};

Scanned scan(const std::string& bytes) {
  Scanned s{InStream::from_bytes(bytes), RecordTable::allocate(), 0};
  s.n = scan_records(s.in, *s.table);
  return s;
}

std::string head(Scanned& s, const char* name) {
  std::string sink;
  OutStream out(&sink);
  head_pass(s.in, out, *s.table, s.n, name);
  out.flush();
  return sink;
}

TEST(HeadPass, CommentCopyStopsAtTheFirstRecordLine) {
  reset_options();
  Scanned s = scan("one\r\n\r\ntwo\r\n@r\r\nbetween\r\n@s\r\n");
  EXPECT_EQ(head(s, "X"), "one\r\n\r\ntwo\r\n");
}

TEST(HeadPass, CommentCopyOfAFileThatBeginsWithARecord) {
  reset_options();
  Scanned s = scan("@r\r\nbody\r\n");
  EXPECT_EQ(head(s, "X"), "");
}

TEST(HeadPass, EntriesFollowTheIndexAndIgnoreTheFlags) {
  reset_options();
  options.flags |= INDEX | COMMENTS;
  Scanned s = scan("c\r\n@first\r\n@second\r\n@third\r\n");
  ASSERT_EQ(s.n, 3);
  std::swap(s.table->entries()[0], s.table->entries()[2]);
  s.table->slot(1).flags = 0;
  EXPECT_EQ(head(s, "F"),
            "c\r\n"
            "#INDEX     3\r\n"
            "F     8: third\r\n"
            "F     7: second\r\n"
            "F     6: first\r\n");
}

TEST(HeadPass, OtherRecordMarkAndEmptyMark) {
  reset_options();
  options.flags |= INDEX | COMMENTS;
  options.record_mark = "%%";
  Scanned s = scan("#INDEX old\r\nF 1: x\r\n%%a b\r\n");
  EXPECT_EQ(head(s, "F"), "#INDEX     1\r\nF     3: a b\r\n");

  // With the empty mark the first line is the first record: the header is
  // inserted and the entries show whole lines.
  options.record_mark = "";
  Scanned e = scan("l1\r\nl2\r\n");
  EXPECT_EQ(head(e, ""), "#INDEX     2\r\n     4: l1\r\n     5: l2\r\n");
}

}  // namespace
}  // namespace kivo
