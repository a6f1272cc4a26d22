// Ranges of a data file written in an order of their own against the plain
// copy of each range's bytes in turn: in file order, out of it, with repeats,
// long and short ranges, ranges that cross the stream's reads and its
// buffer's runs, output to a file (where long runs are copied in the kernel)
// and to memory, and files that shrank after the scan read them (a failed
// read: the output ends at the first range cut short).
#include "data/range_batch.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "support/byte_rules.h"

namespace kivo {
namespace {

std::string random_bytes(std::mt19937& rng, size_t n) {
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(rng());
  return s;
}

std::vector<KnownRange> random_ranges(std::mt19937& rng, size_t size) {
  std::vector<KnownRange> ranges;
  for (size_t n = 1 + rng() % 3000; n > 0; --n) {
    const size_t kind = rng() % 20;
    // Mostly record-sized, now and then one long enough to go alone or to
    // be copied in the kernel.
    size_t len = kind == 0 ? 20000 + rng() % 100000 : kind == 1 ? rng() % 20000 : 1 + rng() % 300;
    const size_t offset = rng() % size;
    if (len > size - offset) len = size - offset;
    ranges.push_back({static_cast<int64_t>(offset), static_cast<uint32_t>(len)});
  }
  switch (rng() % 4) {
    case 0:  // file order: runs that follow on join
      std::sort(ranges.begin(), ranges.end(),
                [](const KnownRange& a, const KnownRange& b) { return a.offset < b.offset; });
      for (size_t i = 1; i < ranges.size(); i += 2) {
        const KnownRange& before = ranges[i - 1];
        const int64_t next = before.offset + before.length;
        if (next < static_cast<int64_t>(size) && ranges[i].offset > next) {
          ranges[i].offset = next;
          ranges[i].length = std::min<uint32_t>(ranges[i].length, static_cast<uint32_t>(size - next));
        }
      }
      break;
    case 1:  // one text after another, as the file holds them, reversed
      for (size_t i = 1; i < ranges.size(); ++i) {
        const int64_t end = ranges[i - 1].offset + ranges[i - 1].length;
        ranges[i].offset = end < static_cast<int64_t>(size) ? end : 0;
        ranges[i].length = std::min<uint32_t>(ranges[i].length,
                                              static_cast<uint32_t>(size - ranges[i].offset));
      }
      std::reverse(ranges.begin(), ranges.end());
      break;
    default:  // shuffled, repeats allowed
      break;
  }
  return ranges;
}

std::string plain_copy(const std::string& file, const std::vector<KnownRange>& ranges) {
  std::string want;
  for (const KnownRange& r : ranges) want += file.substr(static_cast<size_t>(r.offset), r.length);
  return want;
}

// Where the plain copy of the ranges stops being what a file cut to
// `size_now` still holds: inside the first range that runs past its end
// (npos when none does).
size_t first_cut(const std::vector<KnownRange>& ranges, size_t size_now) {
  size_t at = 0;
  for (const KnownRange& r : ranges) {
    const size_t from = static_cast<size_t>(r.offset);
    if (from + r.length > size_now) return at + (from < size_now ? size_now - from : 0);
    at += r.length;
  }
  return std::string::npos;
}

std::string file_text(int fd) {
  std::string s;
  char buf[65536];
  for (off_t at = 0;;) {
    ssize_t n = pread(fd, buf, sizeof buf, at);
    if (n <= 0) return s;
    s.append(buf, static_cast<size_t>(n));
    at += n;
  }
}

TEST(KnownRanges, AgreeWithThePlainCopyOfEachRangeInTurn) {
  std::mt19937 rng(4242);
  for (int round = 0; round < 60; ++round) {
    const std::string file = random_bytes(rng, 1 + rng() % 700000);
    const std::vector<KnownRange> ranges = random_ranges(rng, file.size());
    // A third of the files shrank after the scan: a range past the new end
    // is a failed read, and the output ends where the copy met the end:
    // inside that range at the latest, never as if it were empty or short.
    const size_t size_now = round % 3 == 2 ? rng() % file.size() : file.size();
    const std::string want = plain_copy(file, ranges);
    const size_t cut = first_cut(ranges, size_now);
    const size_t read_sizes[] = {7, 300, 4096, InStream::kBufferSize};
    const size_t read_size = read_sizes[rng() % 4];
    SCOPED_TRACE(testing::Message() << "round " << round << ": " << ranges.size() << " ranges in "
                                    << file.size() << " bytes, " << size_now << " left, reads of "
                                    << read_size);
    {
      InStream in = test::file_stream(file, read_size);
      ASSERT_EQ(ftruncate(in.fd(), static_cast<off_t>(size_now)), 0);
      const int fd = memfd_create("kivo-test-out", MFD_CLOEXEC);
      ASSERT_GE(fd, 0);
      bool out_read_failed = false;
      {
        OutStream out(fd, false);
        ASSERT_TRUE(out.kernel_copies_allowed());
        out.write("head\r\n");
        copy_known_ranges(in, out, ranges);
        EXPECT_TRUE(out.close());
        out_read_failed = out.read_failed();
      }
      const std::string got = file_text(fd);
      close(fd);
      ASSERT_GE(got.size(), 6u);
      ASSERT_EQ(got.substr(0, 6), "head\r\n");
      if (cut == std::string::npos) {
        ASSERT_EQ(got.size(), want.size() + 6);
        ASSERT_TRUE(got == "head\r\n" + want);
        EXPECT_FALSE(in.failed());
      } else {
        ASSERT_LE(got.size(), cut + 6);
        ASSERT_TRUE(got.compare(6, std::string::npos, want, 0, got.size() - 6) == 0);
        // A read failure to report: the stream's, or the output's own.
        EXPECT_TRUE(in.failed() || out_read_failed);
      }
    }
    if (size_now == file.size()) {
      InStream in = InStream::from_bytes(file);
      std::string got;
      {
        OutStream out(&got);
        copy_known_ranges(in, out, ranges);
      }
      ASSERT_EQ(got.size(), want.size());
      ASSERT_TRUE(got == want);
    }
  }
}

}  // namespace
}  // namespace kivo
