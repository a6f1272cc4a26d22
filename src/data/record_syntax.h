// How the records of a data file are read: the record mark that starts a
// record line, the separator between fields, and the address of a record's
// sort key. The caller fills them from the options; the data layer only
// reads them.
#pragma once

#include <cstdint>
#include <string_view>

namespace kivo {

struct RecordSyntax {
  std::string_view record_mark = "@";  // a line that begins with it is a record line
  uint16_t separator = 0;              // 0: runs of blanks; else a character code
};

// The -a address: line and field by number, or by content (a non-empty
// string replaces the number: the line whose field 1 reads line_string, the
// field that reads field_string).
struct Address {
  int address_line = 1;
  int address_field = 1;
  const char* line_string = "";
  const char* field_string = "";
};

}  // namespace kivo
