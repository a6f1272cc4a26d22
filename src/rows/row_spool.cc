/*
 * Writes rows as a flat run of bytes to a temporary file and reads them back in the order they
 * were added. One descriptor serves both streams, so the calls go open, add for each row, rewind,
 * then next until it returns false. next reads the fields in the order and widths in which add
 * writes them, so the two must change together.
 */
#include "rows/row_spool.h"

#include <cstring>
#include <string>

namespace kivo::rows {

namespace {

// A row as spooled: its record and line numbers, its file's name, its line
// count, then each line, every length before its bytes.
template <typename T>
void put_number(OutStream& out, T n) {
  out.write(&n, sizeof n);
}

void put_text(OutStream& out, const std::string& s) {
  put_number<uint64_t>(out, s.size());
  out.write(s);
}

}  // namespace

std::unique_ptr<RowSpool> RowSpool::open() {
  const int fd = make_unnamed_temp();
  if (fd < 0) return nullptr;
  return std::unique_ptr<RowSpool>(new RowSpool(fd));
}

void RowSpool::add(const RecordRow& row) {
  put_number<uint64_t>(out_, row.record);
  put_number<uint64_t>(out_, row.line);
  put_text(out_, row.file);
  put_number<uint64_t>(out_, row.lines.size());
  for (const std::string& line : row.lines) put_text(out_, line);
}

bool RowSpool::rewind() {
  // Bytes still held by the output stream must reach the file before the input stream reads it.
  if (!out_.flush()) return false;
  in_.seek(0);
  return true;
}

bool RowSpool::read(void* p, size_t n) {
  char* to = static_cast<char*>(p);
  while (n > 0) {
    // A window may hold only part of the n bytes, so a number or text can be pieced together from
    // several.
    std::span<const uint8_t> w = in_.window();
    if (w.empty()) return false;
    const size_t take = w.size() < n ? w.size() : n;
    memcpy(to, w.data(), take);
    in_.advance(take);
    to += take;
    n -= take;
  }
  return true;
}

bool RowSpool::next(RecordRow* row) {
  // add widens the 32-bit record number to 8 bytes, hence the detour through a 64-bit variable.
  uint64_t record = 0;
  uint64_t count = 0;
  auto text = [&](std::string* s) {
    uint64_t size = 0;
    if (!read(&size, sizeof size)) return false;
    s->resize(size);
    return read(s->data(), size);
  };
  if (!read(&record, sizeof record) || !read(&row->line, sizeof row->line) || !text(&row->file) ||
      !read(&count, sizeof count)) {
    return false;
  }
  row->record = static_cast<uint32_t>(record);
  row->lines.resize(count);
  for (std::string& line : row->lines) {
    if (!text(&line)) return false;
  }
  return true;
}

}  // namespace kivo::rows
