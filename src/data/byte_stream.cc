#include "data/byte_stream.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

#include "data/lookahead.h"

namespace kivo {

namespace {

// Waits until `fd` takes a write (or will fail one). False when poll itself
// fails.
bool wait_writable(int fd) {
  struct pollfd ready = {fd, POLLOUT, 0};
  return poll(&ready, 1, -1) >= 0 || errno == EINTR;
}

// write_all with SIGPIPE held back: a write to a pipe whose reader has gone
// fails with EPIPE and the signal it raised is taken back (one that was
// waiting before stays waiting).
bool write_all_without_sigpipe(int fd, const void* p, size_t n) {
  sigset_t pipe_signal, old, waiting;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  sigprocmask(SIG_BLOCK, &pipe_signal, &old);
  const bool waited_before = sigpending(&waiting) == 0 && sigismember(&waiting, SIGPIPE) == 1;
  const bool ok = write_all(fd, p, n);
  if (!ok && errno == EPIPE && !waited_before) {
    const struct timespec now = {0, 0};
    while (sigtimedwait(&pipe_signal, nullptr, &now) < 0 && errno == EINTR) {
    }
  }
  sigprocmask(SIG_SETMASK, &old, nullptr);
  return ok;
}

FileIdentity identity_of(const struct stat& st, int fd) {
  return {true, fd, static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

bool same_time(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

}  // namespace

InStream::InStream() = default;

InStream::InStream(int fd, int64_t start, bool owns, size_t read_size)
    : fd_(fd),
      owns_(owns),
      seen_end_(start),
      buf_(new uint8_t[read_size * kReadsKept]),
      capacity_(read_size * kReadsKept),
      read_size_(read_size),
      next_read_(read_size),
      base_(start),
      cur_(buf_.get()),
      end_(buf_.get()) {
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0) return;
  file_id_ = identity_of(st, fd);
  regular_ = S_ISREG(st.st_mode);
  start_size_ = st.st_size;
  start_mtime_ = st.st_mtim;
}

void InStream::check_unchanged() {
  struct stat st;
  if (!regular_ || error_ != 0 || fstat(fd_, &st) != 0) return;
  if (st.st_size != start_size_ || !same_time(st.st_mtim, start_mtime_)) error_ = kChangedWhileRead;
}

InStream InStream::from_bytes(std::string_view bytes) {
  InStream s;
  s.capacity_ = bytes.size();
  s.buf_.reset(new uint8_t[bytes.size() + 1]);
  if (!bytes.empty()) memcpy(s.buf_.get(), bytes.data(), bytes.size());
  s.cur_ = s.buf_.get();
  s.end_ = s.cur_ + bytes.size();
  return s;
}

InStream::InStream(InStream&& o) noexcept { *this = std::move(o); }

InStream& InStream::operator=(InStream&& o) noexcept {
  if (this != &o) {
    if (owns_ && fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(o.fd_, -1);
    owns_ = std::exchange(o.owns_, false);
    at_eof_ = o.at_eof_;
    error_ = o.error_;
    seen_end_ = o.seen_end_;
    regular_ = std::exchange(o.regular_, false);
    start_size_ = o.start_size_;
    start_mtime_ = o.start_mtime_;
    buf_ = std::move(o.buf_);
    capacity_ = o.capacity_;
    read_size_ = o.read_size_;
    next_read_ = o.next_read_;
    base_ = o.base_;
    cur_ = std::exchange(o.cur_, nullptr);
    end_ = std::exchange(o.end_, nullptr);
    ahead_ = std::move(o.ahead_);
    file_id_ = std::exchange(o.file_id_, FileIdentity());
  }
  return *this;
}

InStream::~InStream() {
  if (owns_ && fd_ >= 0) ::close(fd_);
}

void InStream::seek_outside(int64_t pos) {
  at_eof_ = false;
  uint8_t* start = buf_.get();
  if (fd_ < 0) {
    // A memory stream keeps all its bytes in the buffer; past its end there
    // is nothing to read, but tell() still reports the position sought.
    bool inside = pos >= 0 && static_cast<uint64_t>(pos) <= capacity_;
    base_ = inside ? 0 : pos;
    end_ = inside ? start + capacity_ : start;
    cur_ = inside ? start + pos : start;
    return;
  }
  // A seek a little past the end of the run is reading on (one record after
  // another, each read from its start): the reads keep their full size.
  const int64_t run_end = base_ + (end_ - start);
  const bool reading_on = pos > run_end && pos - run_end < static_cast<int64_t>(read_size_);
  base_ = pos;
  cur_ = end_ = start;
  if (!reading_on) next_read_ = read_size_ < kSeekReadSize ? read_size_ : kSeekReadSize;
}

// REQUIRES: cur_ == end_. Appends the next read to the buffered run (a
// shorter one where the buffer has less room left), or starts a new run at
// the current position when the buffer is full. Filling the buffer to the
// last byte keeps a file that fits whole in one run, its end included.
bool InStream::refill() {
  if (at_eof_ || error_ != 0 || fd_ < 0) return false;
  size_t used = static_cast<size_t>(end_ - buf_.get());
  if (used == capacity_) {
    // The new run begins with the last bytes of the old one, so that the
    // bytes just read stay behind the reading position (see behind()).
    const size_t kept = capacity_ / 2 < kKeptBehind ? capacity_ / 2 : kKeptBehind;
    memmove(buf_.get(), buf_.get() + used - kept, kept);
    base_ += static_cast<int64_t>(used - kept);
    used = kept;
    cur_ = end_ = buf_.get() + kept;
  }
  const int64_t pos = base_ + used;
  const size_t size = capacity_ - used < next_read_ ? capacity_ - used : next_read_;
  ssize_t n = read_retrying(fd_, buf_.get() + used, size, pos);
  if (n > 0) {
    end_ += n;
    if (pos + n > seen_end_) seen_end_ = pos + n;
    next_read_ = next_read_ * 2 < read_size_ ? next_read_ * 2 : read_size_;
    return true;
  }
  if (n < 0) error_ = errno != 0 ? errno : EIO;
  // The end before bytes read earlier: the file shrank meanwhile.
  if (n == 0 && pos < seen_end_) error_ = kChangedWhileRead;
  at_eof_ = true;
  return false;
}

int InStream::refill_and_get() {
  if (!refill()) return kEof;
  return *cur_++;
}

OutStream::OutStream(int fd, bool owns, bool text)
    : fd_(fd), owns_(owns), text_(text), buf_(new uint8_t[kBufferSize]) {}

OutStream::OutStream(std::string* sink) : sink_(sink), buf_(new uint8_t[kBufferSize]) {}

OutStream::~OutStream() { close(); }

void OutStream::write_through(const uint8_t* p, size_t n) {
  if (converter_) {
    write_converted(p, n);
  } else {
    write_bytes(p, n);
  }
}

void OutStream::write_bytes(const uint8_t* p, size_t n) {
  if (failed_ || read_failed()) return;
  if (sink_) {
    sink_->append(reinterpret_cast<const char*>(p), n);
    return;
  }
  if (ignores_failures_) {
    write_all_without_sigpipe(fd_, p, n);
    return;
  }
  if (!write_all(fd_, p, n)) failed_ = true;
}

void OutStream::write(const void* data, size_t n) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  if (text_) {
    for (size_t i = 0; i < n; ++i) put(p[i]);
    return;
  }
  if (n >= kBufferSize / 2) {
    flush();
    write_through(p, n);
    total_ += n;
    return;
  }
  if (len_ + n > kBufferSize) flush();
  memcpy(buf_.get() + len_, p, n);
  len_ += n;
  total_ += n;
}

bool OutStream::flush() {
  write_pending_range();
  if (len_ > 0) write_through(buf_.get(), len_);
  len_ = 0;
  if (!converted_.empty()) write_shown();
  return !failed_;
}

// ---- Ranges of an input file ----------------------------------------------
//
// A waiting range holds a duplicate of the input's descriptor, so that it
// can be written out after the input is closed. Ranges shorter than
// kKernelCopyMin are not worth the system calls and go through plain reads.

namespace {
constexpr size_t kReadChunk = 16 * 1024;  // bytes of a plain read of a range
}  // namespace

void OutStream::write_range(const InStream& in, int64_t offset, uint64_t n) {
  if (range_waits_at(in, offset)) {
    range_length_ += n;
  } else {
    flush();
    range_fd_ = failed_ ? -1 : fcntl(in.fd(), F_DUPFD_CLOEXEC, 0);
    range_from_ = offset;
    range_length_ = n;
    range_of_ = in.file_id();
    if (range_fd_ < 0 && !failed_) copy_by_reads(in.fd(), offset, n, in.file_id());
  }
  total_ += n;
  note_range(in, offset, offset + static_cast<int64_t>(n));
}

void OutStream::write_pending_range() {
  if (range_fd_ < 0) return;
  int64_t from = range_from_;
  uint64_t n = range_length_;
  if (!failed_ && !kernel_refused_ && n >= kKernelCopyMin &&
      !copy_in_kernel(range_fd_, &from, &n)) {
    kernel_refused_ = true;
  }
  if (!failed_ && n > 0) copy_by_reads(range_fd_, from, n, range_of_);
  ::close(range_fd_);
  range_fd_ = -1;
}

// Copies in the kernel, copy_file_range first, else sendfile, advancing
// *offset and *n. Returns false where the output (or the input) refuses or
// a copy fails: the rest then goes through plain reads and writes, which
// meet any real failure the way every other write does.
bool OutStream::copy_in_kernel(int from_fd, int64_t* offset, uint64_t* n) {
  while (*n > 0) {
    const bool ranges = !ranges_refused_;  // copy_file_range still worth trying
    const size_t chunk = *n < (1u << 30) ? static_cast<size_t>(*n) : (1u << 30);
    off_t at = *offset;
    ssize_t done = ranges ? copy_file_range(from_fd, &at, fd_, nullptr, chunk, 0)
                          : sendfile(fd_, from_fd, &at, chunk);
    if (done < 0 && errno == EINTR) continue;
    if (done < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!wait_writable(fd_)) return false;
      continue;
    }
    if (done < 0 && ranges) {
      ranges_refused_ = true;
      continue;
    }
    if (done <= 0) return false;
    *offset += done;
    *n -= static_cast<uint64_t>(done);
  }
  return true;
}

// A read that fails is the stream's read failure, and so is the end of the
// file before the range's end: the range was in the file, which shrank.
void OutStream::copy_by_reads(int from_fd, int64_t offset, uint64_t n, const FileIdentity& file) {
  uint8_t chunk[kReadChunk];
  while (n > 0 && !failed_ && !read_failed()) {
    size_t want = n < kReadChunk ? static_cast<size_t>(n) : kReadChunk;
    ssize_t got = read_retrying(from_fd, chunk, want, offset);
    if (got <= 0) {
      read_failure_ = file;
      read_failure_.known = true;
      return;
    }
    write_through(chunk, static_cast<size_t>(got));
    offset += got;
    n -= static_cast<uint64_t>(got);
  }
}

bool OutStream::close() {
  flush();
  finish_conversion();
  if (owns_ && fd_ >= 0) {
    if (::close(fd_) != 0) failed_ = true;
  }
  fd_ = -1;
  owns_ = false;
  return !failed_;
}

// Display conversion: the only path that differs on a converting stream.

void OutStream::set_display_converter(std::unique_ptr<DisplayConverter> converter) {
  converter_ = std::move(converter);
}

// The converted bytes wait in converted_, after what a verbatim write put
// there, and go out together.
void OutStream::write_converted(const uint8_t* p, size_t n) {
  converter_->convert(p, n, &converted_);
  write_shown();
}

void OutStream::write_shown() {
  write_bytes(reinterpret_cast<const uint8_t*>(converted_.data()), converted_.size());
  converted_.clear();
}

// The buffered bytes are converted first; the verbatim ones follow them in
// converted_, which is written out once it is full (or at the next flush).
void OutStream::write_verbatim(std::string_view s) {
  if (!converter_) {
    write(s);
    return;
  }
  write_pending_range();
  if (len_ > 0) converter_->convert(buf_.get(), len_, &converted_);
  len_ = 0;
  for (char c : s) {
    if (text_ && c == '\n') {
      converted_ += '\r';
      ++total_;
    }
    converted_ += c;
    ++total_;
  }
  if (converted_.size() >= kBufferSize) write_shown();
}

// The stream is done: a lead byte still held is shown as U+FFFD.
void OutStream::finish_conversion() {
  if (!converter_ || !converter_->holds_lead()) return;
  converter_->finish(&converted_);
  write_shown();
}

ssize_t read_retrying(int fd, void* p, size_t n, int64_t offset) {
  for (;;) {
    ssize_t got = offset < 0 ? ::read(fd, p, n) : pread(fd, p, n, offset);
    if (got >= 0) return got;
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return -1;
    struct pollfd ready = {fd, POLLIN, 0};
    if (poll(&ready, 1, -1) < 0 && errno != EINTR) return -1;
  }
}

bool write_all(int fd, const void* data, size_t n) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!wait_writable(fd)) return false;
      continue;
    }
    if (w <= 0) return false;
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

int make_unnamed_temp() {
  const char* dir = getenv("TMPDIR");
  if (dir == nullptr || *dir == '\0') dir = "/tmp";
  int fd = -1;
#ifdef O_TMPFILE
  fd = open(dir, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
#endif
  std::string path = std::string(dir) + "/kivo-stdin-XXXXXX";
  fd = mkstemp(path.data());
  if (fd >= 0) unlink(path.c_str());
  return fd;
}

int seekable_standard_input(int64_t* start, bool* owned) {
  off_t here = lseek(0, 0, SEEK_CUR);
  if (here >= 0) {
    *start = here;
    *owned = false;
    return 0;
  }
  int fd = make_unnamed_temp();
  if (fd < 0) return -1;
  std::unique_ptr<uint8_t[]> chunk(new uint8_t[InStream::kBufferSize]);
  for (;;) {
    ssize_t n = read_retrying(0, chunk.get(), InStream::kBufferSize, -1);
    if (n < 0) {
      int error = errno;
      ::close(fd);
      errno = error;
      return kStandardInputUnread;
    }
    if (n == 0) break;
    if (!write_all(fd, chunk.get(), static_cast<size_t>(n))) {
      ::close(fd);
      return -1;
    }
  }
  *start = 0;
  *owned = true;
  return fd;
}

}  // namespace kivo
