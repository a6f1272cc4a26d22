// Buffered byte streams over POSIX file descriptors.
//
// InStream is the one way KIVO reads text: read a byte, push back the byte
// just read, tell and seek with 64-bit positions. Positions are the file's own
// offsets. The stream keeps the bytes it has read in one buffer, up to eight
// reads' worth (512 KiB), as a single run of the file: reading on appends the
// next read to the run, and a full buffer starts a new run at the reading
// position, beginning with the old run's last 4 KiB (half the buffer at
// most). A seek that lands inside the run only moves a pointer, so that a
// file which fits in the buffer is read once however often it is sought
// through; any other seek drops the run, and reading goes on from there with
// a small read (4 KiB) that doubles on each further read up to the full size,
// or at the size reached when the seek lands less than a read past the run.
// Reads use pread(), so a stream never depends on the descriptor's own
// offset. The end-of-file state sticks until the next seek, as with C
// streams. A memory stream over a byte string behaves the same and makes
// tests small.
//
// A stream also holds room for what the line and field operations remember
// of their long searches (see Lookahead); it never looks inside.
//
// OutStream writes bytes unchanged through a large buffer (small writes are
// copied, large ones go straight through) and remembers whether any write
// failed; after a failure it writes nothing more. A text stream (standard
// error) inserts a CR before every LF it is given. A stream that converts
// for display passes the bytes it finally writes through a DisplayConverter
// (set once, when the stream is set up); every other stream writes them as
// they are. A plain descriptor stream that does not convert can also write a
// range of an input file: ranges that follow one another in the file with
// nothing written between them are joined, and a long one is copied in the
// kernel when the stream next writes out, with plain reads and writes where
// the output refuses such copies.
#pragma once

#include <errno.h>
#include <sys/types.h>
#include <time.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "text/conversion.h"

namespace kivo {

constexpr int kEof = -1;

// What the line and field operations remember of their searches through the
// stream's bytes (data/lookahead.h). The stream keeps it for them and never
// looks inside.
struct Lookahead;

// Which stream's file bytes are: the descriptor, and the device and inode
// of the file it reads; not known for a memory stream (or when the
// descriptor cannot be asked). Two streams open at the same time never have
// the same identity; a stream that takes the descriptor number of a closed
// one has its identity only when it reads the same file, whose bytes are
// then the same.
struct FileIdentity {
  bool known = false;
  int fd = -1;
  uint64_t device = 0;
  uint64_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

class InStream {
 public:
  // Bytes of one read while reading goes on.
  static constexpr size_t kBufferSize = 64 * 1024;
  // Reads' worth of bytes the buffer keeps.
  static constexpr size_t kReadsKept = 8;
  // Bytes of the first read after a seek outside the buffered run.
  static constexpr size_t kSeekReadSize = 4 * 1024;
  // Bytes of a full buffer's run that the next run begins with (at most half
  // the buffer).
  static constexpr size_t kKeptBehind = 4 * 1024;

  InStream();
  // Reads `fd` from `start` on (its current offset for a redirected standard
  // input, 0 for an opened file). Takes ownership of fd when `owns`.
  // `read_size` replaces kBufferSize (tests make it tiny so that reads end
  // everywhere); REQUIRES: read_size >= 1.
  InStream(int fd, int64_t start, bool owns, size_t read_size = kBufferSize);
  // A stream over a copy of `bytes`, positioned at 0.
  static InStream from_bytes(std::string_view bytes);

  InStream(InStream&& other) noexcept;
  InStream& operator=(InStream&& other) noexcept;
  InStream(const InStream&) = delete;
  InStream& operator=(const InStream&) = delete;
  ~InStream();

  bool is_open() const { return buf_ != nullptr; }
  // The descriptor read (-1 for a memory stream), and the identity of the
  // stream's file (see FileIdentity).
  int fd() const { return fd_; }
  const FileIdentity& file_id() const { return file_id_; }

  // The next byte (0..255), or kEof at the end and on every later read until
  // a seek. After a failed read it is kEof for good, and failed() says so.
  int get() {
    if (cur_ != end_) return *cur_++;
    return refill_and_get();
  }
  // REQUIRES: the last call was a get() that returned a byte.
  void unget() { --cur_; }

  int64_t tell() const { return base_ + (cur_ - buf_.get()); }
  // Moves to `pos` and clears the end-of-file state.
  void seek(int64_t pos) {
    if (pos >= base_ && pos - base_ <= end_ - buf_.get()) {
      cur_ = buf_.get() + (pos - base_);
      at_eof_ = false;
      return;
    }
    seek_outside(pos);
  }
  // Moves to `pos`, known to be the end of the file, in the end-of-file
  // state without reading.
  void seek_to_end(int64_t pos) {
    seek(pos);
    at_eof_ = true;
  }

  // A read of the file failed (not the end of it): no read is made from
  // then on, so past the bytes still buffered every get() gives kEof, also
  // after a seek, and error() holds the errno. A file that ends before a
  // position the stream has already read bytes at shrank while it was read:
  // that read fails too (error() is kChangedWhileRead).
  bool failed() const { return error_ != 0; }
  int error() const { return error_; }
  // The error of a file that changed while it was read.
  static constexpr int kChangedWhileRead = ESTALE;
  // Bytes known to be in the file (the scan read them) could not be read
  // back whole: the file changed, and the stream fails as after a failed
  // read (unless a read failed already).
  void note_cut_short() {
    if (error_ == 0) error_ = kChangedWhileRead;
  }
  // A regular file whose size or modification time now differ from those
  // at the stream's start was changed while it was read (truncated,
  // rewritten in place): the stream fails as after a failed read. Other
  // files, and memory streams, are left as they are.
  void check_unchanged();

  // The room for the searches' memory: empty until data/lookahead.h makes it.
  std::unique_ptr<Lookahead>& search_memory() { return ahead_; }

  // Fast paths for the data layer: the bytes buffered from the current
  // position on, reading first when none are; empty only at the end. The
  // span is valid until the next read or seek.
  std::span<const uint8_t> window() {
    if (cur_ == end_) refill();
    return {cur_, static_cast<size_t>(end_ - cur_)};
  }
  // REQUIRES: n <= window().size().
  void advance(size_t n) { cur_ += n; }
  // The n bytes from `from` on when they are all buffered, else an empty
  // span. The span is valid until the next read or seek.
  std::span<const uint8_t> buffered(int64_t from, size_t n) const {
    if (from < base_ || static_cast<uint64_t>(from - base_) + n > static_cast<size_t>(end_ - buf_.get())) {
      return {};
    }
    return {buf_.get() + (from - base_), n};
  }
  // The bytes from `from` up to the current position when they are all still
  // buffered, else an empty span. REQUIRES: from <= tell().
  std::span<const uint8_t> behind(int64_t from) const {
    if (from < base_) return {};
    return {buf_.get() + (from - base_), static_cast<size_t>(tell() - from)};
  }

 private:
  void seek_outside(int64_t pos);
  int refill_and_get();
  bool refill();

  int fd_ = -1;
  bool owns_ = false;
  bool at_eof_ = false;
  int error_ = 0;  // errno of the failed read, 0 while none failed
  int64_t seen_end_ = 0;  // the furthest file position a read brought bytes up to
  // A regular file's size and modification time at the start.
  bool regular_ = false;
  int64_t start_size_ = 0;
  struct timespec start_mtime_ = {};
  std::unique_ptr<uint8_t[]> buf_;
  size_t capacity_ = 0;   // bytes buf_ holds
  size_t read_size_ = 0;  // bytes of a read while reading goes on
  size_t next_read_ = 0;  // bytes of the next read
  int64_t base_ = 0;      // file position of buf_[0]
  const uint8_t* cur_ = nullptr;
  const uint8_t* end_ = nullptr;  // end of the buffered run
  std::unique_ptr<Lookahead> ahead_;
  FileIdentity file_id_;
};

class OutStream {
 public:
  static constexpr size_t kBufferSize = 64 * 1024;

  // Takes ownership of fd when `owns`. A text stream writes CR before LF.
  OutStream(int fd, bool owns, bool text = false);
  // A stream that appends to `sink` (for tests).
  explicit OutStream(std::string* sink);
  OutStream(const OutStream&) = delete;
  OutStream& operator=(const OutStream&) = delete;
  ~OutStream();

  void put(uint8_t b) {
    if (text_ && b == '\n') put_raw('\r');
    put_raw(b);
  }
  void write(const void* data, size_t n);
  void write(std::string_view s) { write(s.data(), s.size()); }
  void crlf() {
    put_raw('\r');
    put_raw('\n');
  }

  // Writes out the buffer. Returns true iff no write has failed so far.
  bool flush();
  // Flushes and closes an owned descriptor. Returns true iff every write and
  // the close succeeded.
  bool close();
  bool failed() const { return failed_; }
  // From now on a failed write is ignored (standard error): its bytes are
  // dropped, it raises no SIGPIPE, and the stream goes on writing.
  void ignore_failures() { ignores_failures_ = true; }
  // Bytes accepted so far (buffered or written).
  uint64_t bytes_written() const { return total_; }

  // Display conversion. From now on the bytes written out are converted
  // (null: written as they are). The decision is the caller's, once.
  void set_display_converter(std::unique_ptr<DisplayConverter> converter);
  bool converts() const { return converter_ != nullptr; }
  // Writes `s` unconverted even on a converting stream (a file name inside a
  // message keeps the bytes it has on disk). Buffered bytes go out first.
  void write_verbatim(std::string_view s);

  // ---- Ranges of an input file ----
  // May write_range be used? True for a plain descriptor stream (not a text
  // stream, not a memory sink, not converting); the one place that decides.
  bool kernel_copies_allowed() const {
    return fd_ >= 0 && !text_ && sink_ == nullptr && converter_ == nullptr;
  }
  // Ranges at least this long are worth copying in the kernel.
  static constexpr uint64_t kKernelCopyMin = 64 * 1024;
  // Were the last bytes written those of `in`'s file up to `offset`?
  bool follows_range(const InStream& in, int64_t offset) const {
    return range_file_.known && range_file_ == in.file_id() && range_end_ == offset &&
           range_total_ == total_;
  }
  // The bytes of the file written one range after another up to the last
  // one (see follows_range), however they went out.
  uint64_t range_run() const { return static_cast<uint64_t>(range_end_ - range_run_from_); }
  // Does a range of `in`'s file that ends at `offset` wait to be copied (see
  // write_range), with nothing written after it, so that a range from
  // `offset` on joins it?
  bool range_waits_at(const InStream& in, int64_t offset) const {
    return range_fd_ >= 0 && len_ == 0 && follows_range(in, offset) &&
           range_from_ + static_cast<int64_t>(range_length_) == offset;
  }
  // Tells the stream that the bytes just written were `in`'s file from
  // `from` up to `end`.
  void note_range(const InStream& in, int64_t from, int64_t end) {
    const bool run_goes_on =
        range_file_.known && range_file_ == in.file_id() && range_end_ == from &&
        range_total_ + static_cast<uint64_t>(end - from) == total_;
    if (!run_goes_on) range_run_from_ = from;
    range_file_ = in.file_id();
    range_end_ = end;
    range_total_ = total_;
  }
  // Writes the n bytes of `in`'s file from `offset` on, as the file holds
  // them, after everything written so far; joined to the range before when
  // it follows on. REQUIRES: kernel_copies_allowed(), in.fd() >= 0, and the
  // file holds those bytes.
  void write_range(const InStream& in, int64_t offset, uint64_t n);
  // A read of a range's file failed while the range was written out, or
  // the file ended before the range did (it shrank): the stream writes
  // nothing more, and read_failure() is that file's identity
  // (the file_id() of the stream the range came from).
  bool read_failed() const { return read_failure_.known; }
  const FileIdentity& read_failure() const { return read_failure_; }

 private:
  void put_raw(uint8_t b) {
    if (len_ == kBufferSize) flush();
    buf_[len_++] = b;
    ++total_;
  }
  void write_through(const uint8_t* p, size_t n);
  void write_bytes(const uint8_t* p, size_t n);
  void write_converted(const uint8_t* p, size_t n);
  void write_shown();
  void finish_conversion();
  void write_pending_range();
  bool copy_in_kernel(int from_fd, int64_t* offset, uint64_t* n);
  void copy_by_reads(int from_fd, int64_t offset, uint64_t n, const FileIdentity& file);

  int fd_ = -1;
  bool owns_ = false;
  bool text_ = false;
  bool failed_ = false;
  bool ignores_failures_ = false;
  std::string* sink_ = nullptr;
  std::unique_ptr<uint8_t[]> buf_;
  size_t len_ = 0;
  uint64_t total_ = 0;
  std::unique_ptr<DisplayConverter> converter_;
  std::string converted_;  // converted and verbatim bytes not yet written
  // The range waiting to be written before the buffered bytes: a descriptor
  // of its own (-1 when none waits), where it starts, its length.
  int range_fd_ = -1;
  int64_t range_from_ = 0;
  uint64_t range_length_ = 0;
  FileIdentity range_of_;  // the file of the waiting range
  FileIdentity read_failure_;  // see read_failed()
  bool kernel_refused_ = false;  // the output refused an in-kernel copy
  bool ranges_refused_ = false;  // ... or copy_file_range only
  // The last range written (see follows_range).
  FileIdentity range_file_;
  int64_t range_end_ = -1;
  uint64_t range_total_ = 0;
  int64_t range_run_from_ = -1;  // where the run of ranges up to range_end_ began
};

// One read of at most n bytes into p at `offset` (pread), or at the
// descriptor's own offset when offset < 0 (read). An interrupted read is
// retried; on a non-blocking descriptor with nothing to read yet it waits
// with poll (the descriptor's flags, which other processes share, stay as
// they are) and reads again. Returns the bytes read, 0 only at the end of
// the file, or -1 with errno set when the read failed.
ssize_t read_retrying(int fd, void* p, size_t n, int64_t offset);

// Writes the n bytes at p to fd whole, writing on after a short write and
// after an interrupted one; on a non-blocking descriptor that takes nothing
// yet it waits with poll (its flags stay as they are) and writes again.
// Returns false when a write fails or writes nothing.
bool write_all(int fd, const void* p, size_t n);

// A new temporary file without a name, in $TMPDIR (else /tmp), open for
// reading and writing; -1 when none can be made.
int make_unnamed_temp();

// A seekable descriptor for standard input: fd 0 itself when it can seek,
// otherwise an unnamed temporary file holding everything read from it,
// positioned at 0. Sets *start to the position to read from. Returns -1 when
// no temporary file could be made or written, kStandardInputUnread when a
// read of standard input failed (errno tells why).
constexpr int kStandardInputUnread = -2;
int seekable_standard_input(int64_t* start, bool* owned);

}  // namespace kivo
