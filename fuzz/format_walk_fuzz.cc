// The format walk with every macro over random records. The input is five
// NUL-ended parts and then the data file's bytes (NUL bytes included):
//   1. control: the separator ('0' blanks, '1' ",", '2' TAB, '3' the
//      double-byte space, '4' ":"), the record mark ('0' "@", '1' empty,
//      '2' "@@", '3' form feed, '4' a double-byte character, '5' "#"), and
//      a third byte whose value (1..64) is the read size of the file stream,
//      the full read size when it is missing or 0;
//   2. the output format (-e), which may name the format file FMT ("$FFMT")
//      and the other data files B and C.DAT ("$[B]12." and so on);
//   3. the file B;  4. the file C.DAT;  5. the format file FMT.
// The files are laid in a scratch folder; every record of the data file is
// written through the format, once from a memory stream and once from a
// file stream of the same bytes, and the two outputs must be equal.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "data/byte_stream.h"
#include "data/record_scan.h"
#include "data/record_table.h"
#include "fuzz_support.h"
#include "output/format_file.h"
#include "output/other_files.h"
#include "output/record_output.h"

namespace kivo::fuzz {
namespace {

RecordSyntax layout(std::string_view control) {
  static const uint16_t kSeparators[] = {0, ',', '\t', 0x8140, ':'};
  static const char* const kMarks[] = {"@", "", "@@", "\x0c", "\x82\xA0", "#"};
  uint8_t s = control.size() > 0 ? static_cast<uint8_t>(control[0]) : '0';
  uint8_t m = control.size() > 1 ? static_cast<uint8_t>(control[1]) : '0';
  return {kMarks[m % 6], kSeparators[s % 5]};
}

// Every record of `in` through the format; what the walk wrote.
std::string write_all(InStream& in, const char* format, const RecordSyntax& syntax,
                      OtherFiles& other_files) {
  std::string text;
  std::unique_ptr<RecordTable> table = RecordTable::allocate();
  if (!table) finding("the record index could not be allocated");
  int n = 0;
  scan_records(in, *table, syntax, Address(), &n);
  OutStream out(&text);
  for (int i = 0; i < n; ++i) {
    const RecordOutput how{format, syntax, other_files, "MAIN.DAT", static_cast<uint16_t>(i + 1)};
    write_record(in, out, table->slot(i), how);
  }
  out.flush();
  return text;
}

void run_once(std::string_view input) {
  InScratchFolder here;
  std::string_view rest = input;
  std::string_view control = take_part(rest);
  std::string format(take_part(rest));
  write_file("B", take_part(rest));
  write_file("C.DAT", take_part(rest));
  write_file("FMT", take_part(rest));
  std::string data(rest);
  write_file("MAIN", data);

  int free_fd = lowest_free_fd();
  {
    const RecordSyntax syntax = layout(control);
    OutStream errors(STDERR_FILENO, false, true);
    FormatFile format_file;
    OtherFiles other_files;
    if (!load_format_file(format.c_str(), &format_file, errors)) return;
    const char* in_force = format_in_force(format.c_str(), format_file);
    if (!other_files.collect(in_force, syntax, errors)) return;
    InStream memory = InStream::from_bytes(data);
    std::string a = write_all(memory, in_force, syntax, other_files);
    int fd = memfd_create("kivo-fuzz", MFD_CLOEXEC);
    if (fd < 0 || write(fd, data.data(), data.size()) != static_cast<ssize_t>(data.size()))
      finding("cannot make the file stream");
    size_t read_size = control.size() > 2 ? static_cast<uint8_t>(control[2]) % 65 : 0;
    InStream file(fd, 0, true, read_size == 0 ? InStream::kBufferSize : read_size);
    std::string b = write_all(file, in_force, syntax, other_files);
    if (a != b) finding("memory and file streams wrote different output");
  }
  check_no_descriptor_left(free_fd);
}

}  // namespace
}  // namespace kivo::fuzz

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  kivo::fuzz::quiet_standard_streams(argc, argv);
  kivo::fuzz::make_scratch_folder();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kivo::fuzz::run_once(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
