// The tag line reader. The input is the -f completion name (may be empty,
// may be longer than a name buffer), a NUL, then the tag file's bytes. The
// file is read to its end from a memory stream and from a file stream whose
// reads are 1 to 8 bytes (by the file's length), so that they end anywhere;
// both must give the same lines. Every call must consume a line (or find the
// end), the end must stay the end, and a name read from the file must fit
// the name buffer.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "data/byte_stream.h"
#include "fuzz_support.h"
#include "tag/tag_reading.h"

namespace kivo::fuzz {
namespace {

struct Read {
  TagResult result;
  std::string name;
  uint16_t number;
};

std::vector<Read> read_all(InStream& in, size_t size, const std::string& completion) {
  std::vector<Read> lines;
  for (size_t calls = 0;; ++calls) {
    if (calls > size + 1) finding("the reader does not reach the end");
    int64_t before = in.tell();
    TagLine line{};
    TagResult result = read_tag_line(in, &line, completion.c_str());
    if (result == TagResult::End) break;
    if (result != TagResult::Line && result != TagResult::Improper) {
      finding("a result other than improper, line and end");
    }
    if (in.tell() <= before) finding("a tag line call consumed nothing");
    if (result == TagResult::Line) {
      bool in_buffer = line.name.data() >= line.buffer &&
                       line.name.data() + line.name.size() <= line.buffer + kTagNameBytes;
      if (!in_buffer && line.name != completion) finding("a name neither read nor completed");
      lines.push_back({result, std::string(line.name), line.number});
    } else {
      lines.push_back({result, "", 0});
    }
  }
  TagLine again{};
  if (read_tag_line(in, &again, completion.c_str()) != TagResult::End)
    finding("the end of the tag file did not stay");
  return lines;
}

void run_once(std::string_view input) {
  size_t nul = input.find('\0');
  std::string completion(input.substr(0, nul));
  std::string data(nul == std::string_view::npos ? std::string_view() : input.substr(nul + 1));

  InStream memory = InStream::from_bytes(data);
  std::vector<Read> a = read_all(memory, data.size(), completion);

  int fd = memfd_create("kivo-fuzz", MFD_CLOEXEC);
  if (fd < 0 || write(fd, data.data(), data.size()) != static_cast<ssize_t>(data.size()))
    finding("cannot make the file stream");
  InStream file(fd, 0, true, 1 + data.size() % 8);
  std::vector<Read> b = read_all(file, data.size(), completion);
  if (a.size() != b.size()) finding("memory and file streams read different line counts");
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].result != b[i].result || a[i].name != b[i].name || a[i].number != b[i].number)
      finding("memory and file streams read a line differently");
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
