#include "data/range_batch.h"

#include <string.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "data/line_reading.h"

namespace kivo {

namespace {

// Bytes a batch holds at most, and the longest text read into one; a longer
// text goes out on its own.
constexpr size_t kBatchBytes = 256 * 1024;
constexpr uint32_t kLongestBatched = 16 * 1024;

// Reads the n bytes from `offset` on into p through the stream's buffer.
// Returns the bytes read; fewer only after a failed read, a file that ends
// before them included (the stream has failed then).
size_t read_known(InStream& in, int64_t offset, uint8_t* p, size_t n) {
  in.seek(offset);
  size_t got = 0;
  while (got < n) {
    std::span<const uint8_t> w = in.window();
    if (w.empty()) {
      in.note_cut_short();
      break;
    }
    const size_t k = w.size() < n - got ? w.size() : n - got;
    memcpy(p + got, w.data(), k);
    in.advance(k);
    got += k;
  }
  return got;
}

// Did a read of the input fail, in the stream or in a range the output
// copied? The output then ends where the failed read left it.
bool read_failed(const InStream& in, const OutStream& out) {
  return in.failed() || out.read_failed();
}

bool in_file_order(std::span<const KnownRange> ranges) {
  for (size_t i = 1; i < ranges.size(); ++i) {
    if (ranges[i].offset < ranges[i - 1].offset) return false;
  }
  return true;
}

// As copy_known_bytes tells the output which text of the file it wrote last.
void note_last(const InStream& in, OutStream& out, const KnownRange& last) {
  if (in.fd() >= 0 && out.kernel_copies_allowed()) {
    out.note_range(in, last.offset, last.offset + last.length);
  }
}

// One batch out of file order: read in file order, written in their own.
void copy_batch(InStream& in, OutStream& out, std::span<const KnownRange> batch, uint8_t* buf,
                std::vector<uint32_t>& order, std::vector<size_t>& at, std::vector<size_t>& got) {
  const size_t n = batch.size();
  // Texts that are all in the stream's buffer go out from there.
  bool all_buffered = true;
  for (size_t i = 0; i < n && all_buffered; ++i) {
    all_buffered = !in.buffered(batch[i].offset, batch[i].length).empty();
  }
  if (all_buffered) {
    for (const KnownRange& r : batch) out.write(in.buffered(r.offset, r.length).data(), r.length);
    note_last(in, out, batch[n - 1]);
    return;
  }
  order.resize(n);
  at.resize(n);
  got.resize(n);
  size_t used = 0;
  for (size_t i = 0; i < n; ++i) {
    order[i] = static_cast<uint32_t>(i);
    at[i] = used;
    used += batch[i].length;
  }
  std::sort(order.begin(), order.end(),
            [&](uint32_t a, uint32_t b) { return batch[a].offset < batch[b].offset; });
  for (uint32_t i : order) got[i] = read_known(in, batch[i].offset, buf + at[i], batch[i].length);
  for (size_t i = 0; i < n; ++i) {
    out.write(buf + at[i], got[i]);
    if (got[i] < batch[i].length && in.failed()) return;  // the output ends there
  }
  note_last(in, out, batch[n - 1]);
}

}  // namespace

void copy_known_ranges(InStream& in, OutStream& out, std::span<const KnownRange> ranges) {
  std::unique_ptr<uint8_t[]> buf;
  std::vector<uint32_t> order;
  std::vector<size_t> at;
  std::vector<size_t> got;
  size_t i = 0;
  while (i < ranges.size() && !out.failed() && !read_failed(in, out)) {
    // The batch: the short texts from i on, as many as the buffer holds.
    size_t j = i;
    size_t bytes = 0;
    while (j < ranges.size() && ranges[j].length <= kLongestBatched &&
           bytes + ranges[j].length <= kBatchBytes) {
      bytes += ranges[j++].length;
    }
    const std::span<const KnownRange> batch = ranges.subspan(i, j - i);
    if (batch.size() < 2 || in_file_order(batch)) {
      // In file order the texts join into runs that the stream copies best;
      // texts that follow on in the file go as one.
      const size_t end = j > i ? j : i + 1;
      for (size_t k = i; k < end;) {
        const int64_t from = ranges[k].offset;
        uint64_t n = ranges[k].length;
        for (++k; k < end && ranges[k].offset == from + static_cast<int64_t>(n); ++k) {
          n += ranges[k].length;
        }
        copy_known_bytes(in, out, from, n);
        if (read_failed(in, out)) return;
      }
      i = end;
      continue;
    }
    if (!buf) buf.reset(new uint8_t[kBatchBytes]);
    copy_batch(in, out, batch, buf.get(), order, at, got);
    i = j;
  }
}

}  // namespace kivo
