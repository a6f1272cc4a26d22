// Record output on in-memory records: the walk of the format with the
// record-level macros, the five-column number and the copy to the end of a
// record.
#include "output/record_output.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "data/record_scan.h"
#include "output/other_files.h"

namespace kivo {
namespace {

// Record 0 ("@ab cd", two more lines, the last one empty) starts on line 2 at
// offset 3; record 1 ("@ef") on line 5.
const std::string kFile = "c\r\n@ab cd\r\n x\r\n\r\n@ef\r\n";

// Scans `file` and writes each of its records through `format`, in file
// order, the k-th numbered k for $N; returns what was written.
std::string write_all(const std::string& file, const char* format, const char* name) {
  InStream in = InStream::from_bytes(file);
  std::unique_ptr<RecordTable> table = RecordTable::allocate();
  RecordSyntax syntax;
  int n = 0;
  EXPECT_TRUE(scan_records(in, *table, syntax, Address{}, &n));
  EXPECT_GE(n, 1);
  OtherFiles other_files;
  std::string sink;
  {
    OutStream out(&sink);
    for (int i = 0; i < n; ++i) {
      RecordOutput how{format, syntax, other_files, name, static_cast<uint16_t>(i + 1)};
      write_record(in, out, table->slot(i), how);
    }
  }
  return sink;
}

TEST(RecordOutput, WalkOfTheFormat) {
  struct Case {
    std::string format;
    std::string written;  // for both records
  };
  const std::string rec0 = "@ab cd\r\n x\r\n\r\n";
  const std::string rec1 = "@ef\r\n";
  const Case cases[] = {
      {"$0", rec0 + rec1},
      {"$0$0", rec0 + rec0 + rec1 + rec1},
      {"$n|", "    2|    5|"},
      {"$N.", "00001.00002."},
      {"$f;", "F.TXT;F.TXT;"},
      {"a$mb", "a\r\nba\r\nb"},
      {"$L", "\x0c\x0c"},
      {"$$12.", "$12.$12."},
      {"x$", "xx"},
      {"a\rb", "a\r\nba\r\nb"},
      {"a\nb", "a\nba\nb"},
      {"\x82$0", "\x82$0\x82$0"},     // a trail byte is never taken for "$"
      {"\x82\r|", "\x82\r|\x82\r|"},  // nor for a CR
      {"\x82\xa0"
       "abc$C10|",
       "\x82\xa0"
       "abc    |\x82\xa0"
       "abc    |"},
      {"$L$C03|", "\x0c |\x0c |"},
      {"ab$C02|", "ab|ab|"},
      {"ab$C03|", "ab|ab|"},
      {"$C00|$C01|", "||||"},
      {"$m$C03x", "\r\n  x\r\n  x"},
      {"$n$C08|", "    2  |    5  |"},
      {"z$0$C03|", "z" + rec0 + "  |z" + rec1 + "  |"},
      {"$f$C07|", "F.TXT |F.TXT |"},
      {"$C1:|", std::string(19, ' ') + "|" + std::string(19, ' ') + "|"},  // digits unchecked
      {"a$C7", "aa"},  // digits cut short: the walk ends
      {"a$C", "aa"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.format));
    EXPECT_EQ(write_all(kFile, c.format.c_str(), "F.TXT"), c.written);
  }
}

TEST(RecordOutput, NameOfStandardInputMayBeEmpty) {
  EXPECT_EQ(write_all("@a\r\n", "[$f]$C04|", ""), "[] |");
}

TEST(RecordOutput, ZeroWritesARecordAsItStandsAndEndsItsLastLine) {
  const std::string file = "@a b\r\n\r\n  x\r\n@c\r\n";
  EXPECT_EQ(write_all(file, "$0", "A"), file);
  EXPECT_EQ(write_all("@a\r\nlast", "$0", "A"), "@a\r\nlast\r\n");
}

TEST(WriteNumber5, FillAndDigits) {
  struct Case {
    uint16_t value;
    char fill;
    std::string written;
  };
  const Case cases[] = {
      {42, '0', "00042"},    {42, ' ', "   42"},    {0, '0', "00000"},    {0, ' ', "    0"},
      {65535, ' ', "65535"}, {10000, ' ', "10000"}, {1005, '0', "01005"}, {42, '\0', "42"},
  };
  for (const Case& c : cases) {
    std::string sink;
    {
      OutStream out(&sink);
      write_number5(out, c.value, c.fill);
    }
    EXPECT_EQ(sink, c.written) << c.value;
  }
}

TEST(CopyToRecordEnd, FromTheMiddleOfALine) {
  InStream in = InStream::from_bytes("@ab\r\ncd\r\n@ef\r\n");
  in.seek(2);
  std::string sink;
  {
    OutStream out(&sink);
    copy_to_record_end(in, out, "@");
  }
  EXPECT_EQ(sink, "b\r\ncd\r\n");
}

}  // namespace
}  // namespace kivo
