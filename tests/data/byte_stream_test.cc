// The byte streams: reads, push-back, tell and seek inside and outside the
// buffered run, how the run grows and starts anew, the sticky end of file,
// 64-bit positions, output failures, the text stream and the copy of an
// unseekable standard input.
#include "data/byte_stream.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>
#include <string>

namespace kivo {
namespace {

// A temporary file removed with the fixture.
class TempFile {
 public:
  TempFile() {
    const char* dir = getenv("TMPDIR");
    path_ = std::string(dir && *dir ? dir : "/tmp") + "/kivo-stream-XXXXXX";
    fd_ = mkstemp(path_.data());
  }
  ~TempFile() {
    if (fd_ >= 0) close(fd_);
    unlink(path_.c_str());
  }
  void write_at(int64_t pos, const std::string& bytes) {
    ASSERT_EQ(pwrite(fd_, bytes.data(), bytes.size(), pos), static_cast<ssize_t>(bytes.size()));
  }
  const std::string& path() const { return path_; }
  // A second descriptor for reading, owned by the stream made from it.
  InStream open_stream(int64_t start = 0) {
    return InStream(open(path_.c_str(), O_RDONLY), start, true);
  }

 private:
  std::string path_;
  int fd_ = -1;
};

// Bytes whose value tells their position, so any misplaced read shows.
std::string pattern(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i * 7 % 251);
  return s;
}

int byte_at(size_t pos) { return static_cast<uint8_t>(pos * 7 % 251); }

TEST(InStream, MemoryStreamReadsUngetsAndKeepsEndOfFile) {
  InStream in = InStream::from_bytes("ab");
  EXPECT_EQ(in.get(), 'a');
  EXPECT_EQ(in.get(), 'b');
  in.unget();
  EXPECT_EQ(in.tell(), 1);  // the pushed-back byte's position
  EXPECT_EQ(in.get(), 'b');
  EXPECT_EQ(in.get(), kEof);
  EXPECT_EQ(in.get(), kEof);
  EXPECT_EQ(in.tell(), 2);
  in.seek(0);
  EXPECT_EQ(in.get(), 'a');
}

TEST(InStream, MemoryStreamSeekPastTheEndTellsThePositionAndReadsNothing) {
  InStream in = InStream::from_bytes("abc");
  in.seek(1000);
  EXPECT_EQ(in.tell(), 1000);
  EXPECT_EQ(in.get(), kEof);
  in.seek(2);
  EXPECT_EQ(in.get(), 'c');
}

TEST(InStream, FileStreamAcrossSeveralBuffers) {
  const size_t size = InStream::kBufferSize * 3 + 123;
  TempFile f;
  f.write_at(0, pattern(size));
  InStream in = f.open_stream();
  for (size_t i = 0; i < size; ++i) {
    ASSERT_EQ(in.get(), byte_at(i)) << i;
  }
  EXPECT_EQ(in.tell(), static_cast<int64_t>(size));
  EXPECT_EQ(in.get(), kEof);
  EXPECT_EQ(in.get(), kEof);

  // Seeks backwards, far forwards and to the last byte; each clears the end.
  const int64_t targets[] = {0, 70000, 5, static_cast<int64_t>(size) - 1, 131071, 131072};
  for (int64_t pos : targets) {
    SCOPED_TRACE(pos);
    in.seek(pos);
    EXPECT_EQ(in.tell(), pos);
    EXPECT_EQ(in.get(), byte_at(pos));
    EXPECT_EQ(in.tell(), pos + 1);
  }
}

TEST(InStream, UngetAtTheStartOfARefilledBuffer) {
  const size_t size = InStream::kBufferSize + 10;
  TempFile f;
  f.write_at(0, pattern(size));
  InStream in = f.open_stream();
  for (size_t i = 0; i + 1 < InStream::kBufferSize; ++i) in.get();  // all of the first read
  EXPECT_EQ(in.get(), byte_at(InStream::kBufferSize - 1));
  EXPECT_EQ(in.get(), byte_at(InStream::kBufferSize));  // first byte of a refill
  in.unget();
  EXPECT_EQ(in.tell(), static_cast<int64_t>(InStream::kBufferSize));
  EXPECT_EQ(in.get(), byte_at(InStream::kBufferSize));
}

TEST(InStream, SeekInsideTheWindowDoesNotReadTheFileAgain) {
  TempFile f;
  f.write_at(0, "0123456789");
  InStream in = f.open_stream();
  EXPECT_EQ(in.get(), '0');  // the whole file is now buffered
  f.write_at(5, "X");
  in.seek(5);
  EXPECT_EQ(in.get(), '5');  // served from the buffer
  in.seek(10);
  EXPECT_EQ(in.get(), kEof);
  in.seek(5000);  // outside the window: the file is read again
  EXPECT_EQ(in.get(), kEof);
  in.seek(5);
  EXPECT_EQ(in.get(), 'X');
}

TEST(InStream, AFileThatFitsTheBufferIsReadOnceHoweverItIsSought) {
  const size_t size = InStream::kBufferSize * 3 + 5;
  TempFile f;
  f.write_at(0, pattern(size));
  InStream in = f.open_stream();
  for (size_t i = 0; i < size; ++i) in.get();
  f.write_at(0, "XY");
  f.write_at(InStream::kBufferSize * 2, "Z");
  // Served from the buffered run: the file's new bytes do not show.
  for (int64_t pos : {int64_t{0}, int64_t{1}, static_cast<int64_t>(InStream::kBufferSize * 2)}) {
    SCOPED_TRACE(pos);
    in.seek(pos);
    EXPECT_EQ(in.get(), byte_at(pos));
    EXPECT_EQ(in.window().size(), size - pos - 1);  // the rest of the run at once
  }
}

TEST(InStream, AFullBufferStartsANewRunAtTheReadingPosition) {
  const size_t read_size = 4;  // a buffer of 32 bytes
  const std::string bytes = pattern(100);
  TempFile f;
  f.write_at(0, bytes);
  InStream in(open(f.path().c_str(), O_RDONLY), 0, true, read_size);
  for (size_t i = 0; i < 40; ++i) ASSERT_EQ(in.get(), byte_at(i)) << i;
  f.write_at(0, "X");
  f.write_at(39, "Y");
  in.seek(39);  // still in the new run
  EXPECT_EQ(in.get(), byte_at(39));
  in.seek(0);  // dropped with the old run: read again
  EXPECT_EQ(in.get(), 'X');
  EXPECT_EQ(in.tell(), 1);
}

TEST(InStream, ReadsAfterASeekOutsideStartSmallAndDouble) {
  const size_t size = InStream::kBufferSize * 6;
  TempFile f;
  f.write_at(0, pattern(size));
  InStream in = f.open_stream();
  in.seek(100000);
  size_t expected = InStream::kSeekReadSize;
  size_t pos = 100000;
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    std::span<const uint8_t> w = in.window();
    ASSERT_EQ(w.size(), expected);
    EXPECT_EQ(w[0], byte_at(pos));
    in.advance(w.size());
    pos += w.size();
    expected = expected * 2 < InStream::kBufferSize ? expected * 2 : InStream::kBufferSize;
  }
  EXPECT_EQ(in.tell(), static_cast<int64_t>(pos));
}

TEST(InStream, TinyReadsAgreeWithTheBytesWhereverTheStreamIsSought) {
  const std::string bytes = pattern(300);
  TempFile f;
  f.write_at(0, bytes);
  std::mt19937 rng(5);
  for (size_t read_size : {1, 2, 3, 7, 64}) {
    SCOPED_TRACE(read_size);
    InStream in(open(f.path().c_str(), O_RDONLY), 0, true, read_size);
    size_t pos = 0;
    for (int step = 0; step < 2000; ++step) {
      switch (rng() % 4) {
        case 0:
          pos = rng() % 310;
          in.seek(static_cast<int64_t>(pos));
          break;
        case 1: {
          int b = in.get();
          ASSERT_EQ(b, pos < bytes.size() ? byte_at(pos) : kEof) << pos;
          if (b != kEof && rng() % 2 == 0) {
            in.unget();
          } else if (b != kEof) {
            ++pos;
          }
          break;
        }
        case 2: {
          std::span<const uint8_t> w = in.window();
          ASSERT_EQ(w.empty(), pos >= bytes.size());
          if (w.empty()) break;
          ASSERT_EQ(std::string(w.begin(), w.end()), bytes.substr(pos, w.size()));
          size_t n = rng() % (w.size() + 1);
          in.advance(n);
          pos += n;
          break;
        }
        case 3: {
          size_t from = pos - rng() % (pos + 1);
          std::span<const uint8_t> b = in.behind(static_cast<int64_t>(from));
          if (!b.empty()) {
            ASSERT_EQ(std::string(b.begin(), b.end()), bytes.substr(from, pos - from));
          }
          break;
        }
      }
      ASSERT_EQ(in.tell(), static_cast<int64_t>(pos));
    }
  }
}

// Found by fuzzing: a memory stream over an empty view whose data() is null
// handed the null pointer to memcpy.
TEST(InStream, MemoryStreamOverANullEmptyViewCopiesNothing) {
  InStream in = InStream::from_bytes(std::string_view());
  EXPECT_EQ(in.get(), kEof);
  in.seek(0);
  EXPECT_TRUE(in.window().empty());
  EXPECT_TRUE(in.behind(0).empty());
}

TEST(InStream, EndOfFileSticksUntilASeekEvenWhenTheFileGrows) {
  TempFile f;
  f.write_at(0, "ab");
  InStream in = f.open_stream();
  EXPECT_EQ(in.get(), 'a');
  EXPECT_EQ(in.get(), 'b');
  EXPECT_EQ(in.get(), kEof);
  f.write_at(2, "c");
  EXPECT_EQ(in.get(), kEof);
  in.seek(2);
  EXPECT_EQ(in.get(), 'c');
}

TEST(InStream, PositionsBeyondFourGigabytes) {
  const int64_t far = (int64_t{5} << 30) + 3;  // a sparse file
  TempFile f;
  f.write_at(0, "@head\r\n");
  f.write_at(far, "xy");
  InStream in = f.open_stream();
  EXPECT_EQ(in.get(), '@');
  in.seek(far);
  EXPECT_EQ(in.tell(), far);
  EXPECT_EQ(in.get(), 'x');
  EXPECT_EQ(in.get(), 'y');
  EXPECT_EQ(in.tell(), far + 2);
  EXPECT_EQ(in.get(), kEof);
  in.seek(far - 1);
  EXPECT_EQ(in.get(), 0);  // a hole reads as NUL
  in.seek(1);
  EXPECT_EQ(in.get(), 'h');
}

TEST(InStream, StartOffsetIsTheFilesOwnPosition) {
  TempFile f;
  f.write_at(0, "skipped@a");
  InStream in = f.open_stream(7);
  EXPECT_EQ(in.tell(), 7);
  EXPECT_EQ(in.get(), '@');
  in.seek(0);
  EXPECT_EQ(in.get(), 's');
}

TEST(InStream, WindowAndAdvance) {
  InStream in = InStream::from_bytes("abc");
  in.get();
  std::span<const uint8_t> w = in.window();
  ASSERT_EQ(w.size(), 2u);
  EXPECT_EQ(w[0], 'b');
  in.advance(2);
  EXPECT_TRUE(in.window().empty());
  EXPECT_EQ(in.tell(), 3);
}

TEST(OutStream, WritesBytesUnchangedThroughSmallAndLargeWrites) {
  std::string sink;
  std::string big = pattern(OutStream::kBufferSize * 2 + 5);
  {
    OutStream out(&sink);
    out.put('\n');
    out.write("a\r\nb");
    out.crlf();
    out.write(big);
    out.put(0);
    EXPECT_TRUE(out.flush());
    EXPECT_EQ(out.bytes_written(), 7 + big.size() + 1);
  }
  EXPECT_EQ(sink, std::string("\na\r\nb\r\n") + big + std::string(1, '\0'));
}

TEST(OutStream, TextStreamInsertsCrBeforeEveryLf) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  {
    OutStream out(fds[1], true, true);
    out.write("a\nb\r\n");
    out.put('\n');
    EXPECT_TRUE(out.close());
  }
  char buf[64];
  ssize_t n = read(fds[0], buf, sizeof buf);
  close(fds[0]);
  EXPECT_EQ(std::string(buf, n > 0 ? n : 0), "a\r\nb\r\r\n\r\n");
}

TEST(OutStream, RemembersAFailedWrite) {
  int fd = open("/dev/full", O_WRONLY);
  ASSERT_GE(fd, 0);
  OutStream out(fd, true);
  out.write("abc");
  EXPECT_FALSE(out.failed());  // still buffered
  EXPECT_FALSE(out.flush());
  EXPECT_TRUE(out.failed());
  out.write("more");
  EXPECT_FALSE(out.flush());
  EXPECT_FALSE(out.close());
}

// Replaces standard input for one test and puts the original back.
class StandardInput {
 public:
  explicit StandardInput(int fd) : saved_(dup(0)) {
    dup2(fd, 0);
    close(fd);
  }
  ~StandardInput() {
    dup2(saved_, 0);
    close(saved_);
  }

 private:
  int saved_;
};

std::string read_all(InStream& in) {
  std::string s;
  for (int c = in.get(); c != kEof; c = in.get()) s += static_cast<char>(c);
  return s;
}

std::string file_bytes(const std::string& path) {
  std::string bytes;
  int fd = open(path.c_str(), O_RDONLY);
  char chunk[4096];
  for (ssize_t n; fd >= 0 && (n = read(fd, chunk, sizeof chunk)) > 0;) bytes.append(chunk, n);
  if (fd >= 0) close(fd);
  return bytes;
}

// Ranges of an input file among plain writes: joined where one follows the
// other with nothing between, long ones copied in the kernel, and the same
// bytes where the output refuses such copies (a file opened for appending)
// or the input is closed before the stream writes out. Texts through a
// memory sink or a text stream never ask for ranges.
TEST(OutStream, RangesOfAnInputFileKeepTheirPlaceInTheOutput) {
  TempFile input;
  const std::string data = pattern(300000);
  input.write_at(0, data);
  for (int flags : {O_TRUNC, O_APPEND}) {
    SCOPED_TRACE(flags == O_APPEND ? "appending" : "plain file");
    TempFile output;
    std::string want;
    {
      OutStream out(open(output.path().c_str(), O_WRONLY | flags), true);
      ASSERT_TRUE(out.kernel_copies_allowed());
      InStream in = input.open_stream();
      InStream other = input.open_stream();  // the same file, another stream
      out.write("head");
      out.write_range(in, 0, 100000);   // long: in the kernel
      out.write_range(in, 100000, 50);  // follows on: joined
      EXPECT_TRUE(out.follows_range(in, 100050));
      EXPECT_FALSE(out.follows_range(other, 100050));
      out.put('|');
      EXPECT_FALSE(out.follows_range(in, 100050));  // a byte came between
      out.write_range(in, 7, 10);                   // short, after the byte
      out.write_range(other, 200000, 90000);
      want =
          "head" + data.substr(0, 100050) + "|" + data.substr(7, 10) + data.substr(200000, 90000);
      // Both inputs close here; the waiting range is written after that.
    }
    EXPECT_TRUE(file_bytes(output.path()) == want);
  }
  std::string sink;
  EXPECT_FALSE(OutStream(&sink).kernel_copies_allowed());
  EXPECT_FALSE(OutStream(2, false, true).kernel_copies_allowed());
}

// A folder opens for reading, but every read of it fails (EISDIR): the
// failure is kept, never taken as the end of the file.
TEST(InStream, FailedReadIsKeptAndIsNoEndOfFile) {
  InStream in(open(".", O_RDONLY | O_DIRECTORY), 0, true);
  EXPECT_FALSE(in.failed());
  EXPECT_EQ(in.get(), kEof);
  EXPECT_TRUE(in.failed());
  EXPECT_EQ(in.error(), EISDIR);
  in.seek(0);  // no further read is made
  EXPECT_TRUE(in.window().empty());
  EXPECT_TRUE(in.failed());
}

// A range whose reads fail (in the kernel and then by reads) is the
// stream's read failure, naming the range's file; nothing after it is
// written, what came before it is.
TEST(OutStream, FailedReadOfARangeIsKeptAndEndsTheOutput) {
  TempFile output;
  InStream folder(open(".", O_RDONLY | O_DIRECTORY), 0, true);
  {
    OutStream out(open(output.path().c_str(), O_WRONLY | O_TRUNC), true);
    out.write("head");
    out.write_range(folder, 0, 100000);
    out.write("tail");
    EXPECT_FALSE(out.read_failed());  // still waiting
    out.flush();
    EXPECT_TRUE(out.read_failed());
    EXPECT_TRUE(out.read_failure() == folder.file_id());
    EXPECT_FALSE(out.failed());  // no write failed
    out.write("more");
  }
  EXPECT_EQ(file_bytes(output.path()), "head");
}

TEST(SeekableStandardInput, PipeIsCopiedIntoASeekableFile) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  std::string data = pattern(100000);  // more than a pipe holds at once
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    size_t done = 0;
    while (done < data.size()) {
      ssize_t w = write(fds[1], data.data() + done, data.size() - done);
      if (w <= 0) _exit(1);
      done += static_cast<size_t>(w);
    }
    _exit(0);
  }
  close(fds[1]);
  StandardInput redirect(fds[0]);
  int64_t start = -1;
  bool owned = false;
  int fd = seekable_standard_input(&start, &owned);
  waitpid(pid, nullptr, 0);
  ASSERT_GE(fd, 0);
  EXPECT_NE(fd, 0);
  EXPECT_TRUE(owned);
  EXPECT_EQ(start, 0);
  InStream in(fd, start, owned);
  EXPECT_EQ(read_all(in), data);
  in.seek(99999);
  EXPECT_EQ(in.get(), byte_at(99999));
}

TEST(SeekableStandardInput, RedirectedFileIsReadFromItsCurrentOffset) {
  const char* dir = getenv("TMPDIR");
  std::string path = std::string(dir && *dir ? dir : "/tmp") + "/kivo-stdin-offset-XXXXXX";
  int w = mkstemp(path.data());
  ASSERT_GE(w, 0);
  ASSERT_EQ(write(w, "abc@x", 5), 5);
  close(w);
  int r = open(path.c_str(), O_RDONLY);
  unlink(path.c_str());
  ASSERT_EQ(lseek(r, 3, SEEK_SET), 3);
  StandardInput redirect(r);
  int64_t start = -1;
  bool owned = true;
  EXPECT_EQ(seekable_standard_input(&start, &owned), 0);
  EXPECT_FALSE(owned);
  EXPECT_EQ(start, 3);
  InStream in(0, start, false);
  EXPECT_EQ(read_all(in), "@x");
  in.seek(0);
  EXPECT_EQ(in.get(), 'a');
}

}  // namespace
}  // namespace kivo
