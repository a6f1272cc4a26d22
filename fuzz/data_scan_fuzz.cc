// The data layer and the record scan on random files. The input is five
// NUL-ended parts and then the file's bytes (anything, NUL bytes included):
//   1. control: the -a line and field characters (digit values), the number
//      of record table blocks ('0'..'9', 'a' for ten), 'P' to pad the front
//      of the file with one line so that its text straddles the end of the
//      first 64 KiB read, its length cut by the fifth byte, and a sixth byte
//      whose value (1..64) is the read size of the file stream (so that
//      reads end anywhere), the full read size when it is missing or 0;
//   2. the record mark;  3. the separator word (as -, takes it);
//   4. the line string;  5. the field string.
// The scan runs over a memory stream and over a file stream of the same
// bytes, which must agree slot for slot; then every line-level and
// field-level operation walks the file, each checked for progress and for
// the bounds it promises.
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "options/options.h"
#include "data/byte_stream.h"
#include "data/field_positioning.h"
#include "data/line_reading.h"
#include "data/record_scan.h"
#include "data/record_table.h"
#include "fuzz_support.h"
#include "text/names.h"

namespace kivo::fuzz {
namespace {

struct Scan {
  int n = 0;
  std::vector<RecordSlot> slots;
};

// The record table allocator of one iteration: the index, then `blocks`
// blocks at most.
int blocks_left = 0;
void* limited_alloc(size_t bytes) {
  if (bytes == sizeof(RecordSlot*) * kIndexEntries) return calloc(1, bytes);
  if (blocks_left <= 0) return nullptr;
  --blocks_left;
  return calloc(1, bytes);
}

Scan scan(InStream& in, int blocks, const Options& options) {
  blocks_left = blocks;
  std::unique_ptr<RecordTable> table = RecordTable::allocate(limited_alloc);
  if (!table) finding("the record index could not be allocated");
  Scan s;
  if (!scan_records(in, *table, options.syntax, options.address, &s.n)) s.n = -1;
  if (s.n > table->capacity()) finding("more records than the capacity");
  for (int i = 0; i < s.n; ++i) s.slots.push_back(table->slot(i));
  return s;
}

InStream file_stream(std::string_view bytes, size_t read_size) {
  int fd = memfd_create("kivo-fuzz", MFD_CLOEXEC);
  if (fd < 0) finding("memfd_create failed");
  for (size_t done = 0; done < bytes.size();) {
    ssize_t w = write(fd, bytes.data() + done, bytes.size() - done);
    if (w <= 0) finding("write to the memfd failed");
    done += static_cast<size_t>(w);
  }
  return InStream(fd, 0, true, read_size);
}

bool same_slot(const RecordSlot& a, const RecordSlot& b) {
  return a.flags == b.flags && a.record_number == b.record_number &&
         a.line_number == b.line_number && a.offset == b.offset && strcmp(a.key, b.key) == 0;
}

void check_scan(const Scan& s, std::string_view bytes, std::string_view mark) {
  int64_t last = -1;
  for (int i = 0; i < s.n; ++i) {
    const RecordSlot& slot = s.slots[i];
    if (slot.record_number != i) finding("record numbers out of order");
    if (slot.offset <= last || slot.offset >= static_cast<int64_t>(bytes.size()))
      finding("record offset out of order or out of the file");
    last = slot.offset;
    if (bytes.substr(slot.offset, mark.size()) != mark) finding("a record line without the mark");
    if (memchr(slot.key, '\0', kKeyBytes + 1) == nullptr) finding("an unterminated key");
    if (!(slot.flags & SELECTED) && slot.key[0] != '\0') finding("an unselected record with a key");
    if (slot.flags & ~SELECTED) finding("flags other than the selected flag");
  }
}

// Every call must consume something until the end comes.
void walk_lines(std::string_view bytes, std::string_view mark) {
  InStream in = InStream::from_bytes(bytes);
  int64_t after = 0;
  for (;;) {
    int64_t before = in.tell();
    LineKind kind = classify_line(in, mark, &after);
    if (kind == LineKind::End) break;
    if (in.tell() <= before) finding("line classification did not move");
    if (kind == LineKind::Record && (after < before || after > in.tell()))
      finding("position after the mark outside the line");
  }
  in.seek(0);
  while (skip_line(in) == '\n') {
    if (bytes[in.tell() - 1] != '\n') finding("line skip did not stop after an LF");
  }
  if (in.tell() != static_cast<int64_t>(bytes.size())) finding("line skip stopped short");
  in.seek(0);
  for (int64_t before = 0; read_char(in) != kEof; before = in.tell()) {
    int64_t step = in.tell() - before;
    if (step < 1 || step > 2) finding("character read took no byte or more than two");
  }
}

void walk_copies(std::string_view bytes, int columns) {
  InStream in = InStream::from_bytes(bytes);
  while (in.tell() < static_cast<int64_t>(bytes.size())) {
    int64_t before = in.tell();
    std::string line;
    OutStream out(&line);
    copy_line(in, out);
    out.flush();
    if (in.tell() <= before) finding("line copy did not move");
    if (line.size() < 2 || line.compare(line.size() - 2, 2, "\r\n") != 0)
      finding("line copy did not end in CR LF");
  }
  in.seek(0);
  while (in.tell() < static_cast<int64_t>(bytes.size())) {
    int64_t before = in.tell();
    std::string cut;
    OutStream out(&cut);
    copy_columns(in, out, columns);
    out.flush();
    if (in.tell() <= before) finding("column copy did not move");
    if (cut.size() > static_cast<size_t>(columns) + 2) finding("column copy wrote too much");
    if (cut.size() < 2 || cut.compare(cut.size() - 2, 2, "\r\n") != 0)
      finding("column copy did not end in CR LF");
  }
}

// Lines and fields of every record, with buffers of exactly the promised
// size so that the sanitizer sees any byte written past them.
void walk_fields(std::string_view bytes, const Scan& s, const RecordSyntax& syntax, int line,
                 int field) {
  const std::string_view mark = syntax.record_mark;
  InStream in = InStream::from_bytes(bytes);
  for (int i = 0; i < s.n; ++i) {
    int64_t start = s.slots[i].offset + static_cast<int64_t>(mark.size());
    in.seek(start);
    if (!position_line(in, mark, line)) continue;
    int64_t at_line = in.tell();
    if (!position_field(in, syntax.separator, field)) continue;
    int64_t at_field = in.tell();
    size_t m = static_cast<size_t>((line * 7 + field) % (kKeyBytes + 1));
    std::unique_ptr<char[]> buf(new char[m + 1]);
    size_t got = copy_field(in, syntax.separator, buf.get(), m);
    if (got > m || buf[got] != '\0') finding("field copy broke its bound");
    in.seek(at_field);
    std::string text;
    OutStream out(&text);
    int width = write_field(in, syntax.separator, out);
    out.flush();
    if (width != static_cast<int>(text.size())) finding("field width differs from bytes written");
    in.seek(at_line);
    if (position_record(in, mark, 0) && in.tell() < at_line)
      finding("record search went backwards");
  }
}

void run_once(std::string_view input) {
  std::string_view rest = input;
  std::string control(take_part(rest));
  std::string mark(take_part(rest));
  std::string sep(take_part(rest));
  std::string line_string(take_part(rest));
  std::string field_string(take_part(rest));
  control.resize(6, '\0');
  size_t read_size = static_cast<uint8_t>(control[5]) % 65;
  if (read_size == 0) read_size = InStream::kBufferSize;

  std::string bytes;
  if (control[3] == 'P') {
    size_t pad = InStream::kBufferSize - static_cast<uint8_t>(control[4]);
    bytes.assign(pad - 2, 'x');
    bytes += "\r\n";
  }
  bytes.append(rest);

  Options options;
  options.address.address_line = digit_value(static_cast<uint8_t>(control[0]));
  options.address.address_field = digit_value(static_cast<uint8_t>(control[1]));
  int blocks = control[2] == '\0' ? kMaxBlocks : digit_value(static_cast<uint8_t>(control[2]));
  if (blocks > kMaxBlocks) blocks = kMaxBlocks;
  options.syntax.record_mark = mark.c_str();
  if (sep.size() == 1) options.syntax.separator = static_cast<uint8_t>(sep[0]);
  if (sep.size() >= 2)
    options.syntax.separator =
        static_cast<uint16_t>(static_cast<uint8_t>(sep[0]) << 8 | static_cast<uint8_t>(sep[1]));
  options.address.line_string = line_string.c_str();
  options.address.field_string = field_string.c_str();

  InStream memory = InStream::from_bytes(bytes);
  Scan a = scan(memory, blocks, options);
  if (a.n >= 0 && memory.get() != kEof) finding("the scan did not leave the stream at the end");
  InStream file = file_stream(bytes, read_size);
  Scan b = scan(file, blocks, options);
  if (a.n != b.n) finding("memory and file streams found different record counts");
  for (int i = 0; i < a.n; ++i)
    if (!same_slot(a.slots[i], b.slots[i])) finding("memory and file streams disagree on a slot");
  if (a.n >= 0) {
    check_scan(a, bytes, mark);
    walk_fields(bytes, a, options.syntax, options.address.address_line,
                options.address.address_field);
  }
  if (bytes.size() <= 4096) {
    walk_lines(bytes, mark);
    walk_copies(bytes, 1 + static_cast<uint8_t>(control[4]) % 80);
  }
}

}  // namespace
}  // namespace kivo::fuzz

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  kivo::fuzz::quiet_standard_streams(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kivo::fuzz::run_once(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
