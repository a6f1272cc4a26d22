// The whole program on a random data file plus random options. The input is
// the option words, each ended by a NUL, then one more NUL, then the bytes
// of the data file D (anything, NUL bytes included). The run is
// "kivo WORDS... D" in a scratch folder that also holds the fixture files
// (a format file FMT, other data files, a tag file naming D). A first word
// "=N" is not passed on: it puts a comment line in front of the data so
// that the data starts N bytes before the end of the first 64 KiB read.
//
// Checks beyond the sanitizers: the exit status is 0 or 1, no descriptor is
// left open, a failed run changed no file, a normal end left no "KIVO.$$$",
// no file changes without -o.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "data/byte_stream.h"
#include "fixture_files.h"
#include "fuzz_support.h"
#include "run/driver.h"

namespace kivo::fuzz {
namespace {

constexpr const char* kDataName = "D";

void lay_out_folder(std::string_view data) {
  clear_scratch_folder();
  for (const auto& [name, bytes] : fixture_files()) write_file(name, bytes);
  write_file(kDataName, data);
  write_file("T", "D 1\r\nD 3\r\n\tD 4\r\nD 100000\r\nA.DAT 2\r\n");
}

void run_once(std::string_view input) {
  std::vector<std::string> words;
  size_t at = 0;
  while (at < input.size() && input[at] != '\0') {
    size_t end = input.find('\0', at);
    if (end == std::string_view::npos) end = input.size();
    words.emplace_back(input.substr(at, end - at));
    at = end + 1;
  }
  std::string data(at + 1 <= input.size() ? input.substr(at + 1) : std::string_view());
  if (!words.empty() && words[0].size() > 1 && words[0][0] == '=') {
    size_t n = static_cast<size_t>(atoi(words[0].c_str() + 1)) % 4096;
    std::string pad(InStream::kBufferSize - 2 - n, 'x');
    data = pad + "\r\n" + data;
    words.erase(words.begin());
  }

  bool overwrite = false;
  bool slash = false;
  for (const std::string& w : words) {
    overwrite |= w.rfind("-o", 0) == 0;
    slash |= w.find('/') != std::string::npos;
  }
  if (overwrite && slash) return;  // every write stays in the scratch folder

  InScratchFolder here;
  lay_out_folder(data);
  int free_fd = lowest_free_fd();
  std::vector<char*> argv;
  static char program[] = "kivo";
  static char data_name[] = "D";
  argv.push_back(program);
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(data_name);
  argv.push_back(nullptr);

  int status = run_kivo(static_cast<int>(argv.size()) - 1, argv.data());

  if (status != 0 && status != 1) finding("exit status other than 0 and 1");
  check_no_descriptor_left(free_fd);
  if (status == 0 && file_exists("KIVO.$$$")) finding("KIVO.$$$ left after a normal end");
  auto unchanged = [&](const std::string& name, std::string_view bytes) {
    if (read_file(name) == bytes) return;
    if (status == 1) finding("a file changed although the run failed");
    if (!overwrite) finding("a file changed without -o");
  };
  unchanged(kDataName, data);
  for (const auto& [name, bytes] : fixture_files()) unchanged(name, bytes);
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
