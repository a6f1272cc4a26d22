// The option parser and the run driver on random words. The input, split at
// NUL bytes, is the list of words after the program name; when the first
// word is "<" it is dropped and standard input is the file STDIN instead of
// /dev/null; a first word (after that) "KIVO_CHARSET=utf-8" is dropped and
// the run reads its option values as UTF-8. The run happens in a scratch folder holding the fixture
// files, laid anew for every input.
//
// Checks beyond the sanitizers: the exit status is 0 or 1, no descriptor is
// left open, a run that ends with status 1 changed no file, a run that ends
// with status 0 left no "KIVO.$$$" behind, and no file changes without -o.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fixture_files.h"
#include "fuzz_support.h"
#include "run/driver.h"

namespace kivo::fuzz {
namespace {

void lay_out_folder() {
  clear_scratch_folder();
  for (const auto& [name, bytes] : fixture_files()) write_file(name, bytes);
  mkdir("SUB", 0700);
}

// Standard input for the run: /dev/null, or the file STDIN from its start.
void set_standard_input(bool redirected) {
  int fd = redirected ? open("STDIN", O_RDONLY) : open("/dev/null", O_RDONLY);
  if (fd < 0) finding("cannot open standard input for the run");
  dup2(fd, STDIN_FILENO);
  close(fd);
}

bool begins_with(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

void run_once(std::vector<std::string> words) {
  bool redirected = !words.empty() && words[0] == "<";
  if (redirected) words.erase(words.begin());
  bool utf8 = !words.empty() && words[0] == "KIVO_CHARSET=utf-8";
  if (utf8) words.erase(words.begin());
  // -o writes where the first file argument points: keep every write inside
  // the scratch folder.
  bool overwrite = false;
  bool slash = false;
  for (const std::string& w : words) {
    overwrite |= begins_with(w, "-o");
    slash |= w.find('/') != std::string::npos;
  }
  if (overwrite && slash) return;

  InScratchFolder here;
  lay_out_folder();
  set_standard_input(redirected);
  int free_fd = lowest_free_fd();
  std::vector<char*> argv;
  static char program[] = "kivo";
  argv.push_back(program);
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  if (utf8) setenv("KIVO_CHARSET", "utf-8", 1);
  int status = run_kivo(static_cast<int>(argv.size()) - 1, argv.data());
  unsetenv("KIVO_CHARSET");

  if (status != 0 && status != 1) finding("exit status other than 0 and 1");
  check_no_descriptor_left(free_fd);
  if (status == 0 && file_exists("KIVO.$$$")) finding("KIVO.$$$ left after a normal end");
  for (const auto& [name, bytes] : fixture_files()) {
    if (read_file(name) == bytes) continue;
    if (status == 1) finding("a file changed although the run failed");
    if (!overwrite) finding("a file changed without -o");
  }
}

}  // namespace
}  // namespace kivo::fuzz

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  kivo::fuzz::quiet_standard_streams(argc, argv);
  kivo::fuzz::make_scratch_folder();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  kivo::fuzz::run_once(kivo::fuzz::split(bytes, '\0'));
  return 0;
}
