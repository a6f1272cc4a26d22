/*
 * Prepares a fuzzing process to run code that uses standard streams, descriptors and files, and
 * ends it when a check fails. At start-up quiet_standard_streams comes first, recording the
 * starting directory and the terminal's descriptor; make_scratch_folder then sets the path that
 * InScratchFolder enters for an input and leaves again for the recorded directory. Both changes of
 * directory need these paths to be set beforehand. A relative name given to the file helpers is
 * looked up in whichever directory is current.
 */
#include "fuzz_support.h"

#include <fcntl.h>
#include <ftw.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

namespace kivo::fuzz {

namespace {

std::string scratch;              // the scratch folder, removed at exit
int terminal_fd = STDERR_FILENO;  // standard error as the process started
std::string start_dir;            // where the process started

// Returns 0 even when remove fails, so that nftw goes on to the remaining entries.
int remove_entry(const char* path, const struct stat*, int, struct FTW* ftw) {
  if (ftw->level == 0) return 0;  // keep the folder itself
  remove(path);
  return 0;
}

void remove_scratch() {
  if (scratch.empty()) return;
  // FTW_DEPTH visits a folder after its contents, so it is empty when removed; FTW_PHYS keeps the
  // walk from following links out of the folder.
  nftw(scratch.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
  rmdir(scratch.c_str());
}

}  // namespace

void quiet_standard_streams(int* argc, char*** argv) {
  terminal_fd = dup(STDERR_FILENO);
  char* cwd = getcwd(nullptr, 0);
  if (cwd == nullptr) abort();
  start_dir = cwd;
  free(cwd);
  // Static, like the two below, because argv points into them after the return.
  static std::string prefix = "-artifact_prefix=" + start_dir + "/";
  static char mask[] = "-close_fd_mask=3";
  static std::vector<char*> words;
  words.assign(*argv, *argv + *argc);
  words.insert(words.begin() + 1, mask);
  words.insert(words.begin() + 2, prefix.data());
  // A null ends argv and is not counted: a program name and one flag make five entries here, and
  // argc becomes 4.
  words.push_back(nullptr);
  *argc = static_cast<int>(words.size()) - 1;
  *argv = words.data();
  int null_fd = open("/dev/null", O_RDONLY);
  if (null_fd >= 0) {
    dup2(null_fd, STDIN_FILENO);
    // If descriptor 0 was closed at the start, open returns 0 itself, and closing it would undo
    // the redirection.
    if (null_fd != STDIN_FILENO) close(null_fd);
  }
}

void make_scratch_folder() {
  const char* base = getenv("TMPDIR");
  std::string tmpl = std::string(base && *base ? base : "/tmp") + "/kivo-fuzz-XXXXXX";
  if (mkdtemp(tmpl.data()) == nullptr) abort();
  scratch = tmpl;
  atexit(remove_scratch);
}

InScratchFolder::InScratchFolder() {
  if (chdir(scratch.c_str()) != 0) abort();
}

InScratchFolder::~InScratchFolder() {
  if (chdir(start_dir.c_str()) != 0) abort();
}

void clear_scratch_folder() { nftw(".", remove_entry, 16, FTW_DEPTH | FTW_PHYS); }

void write_file(const std::string& name, std::string_view bytes) {
  std::ofstream f(name, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string read_file(const std::string& name, const std::string& missing) {
  std::ifstream f(name, std::ios::binary);
  if (!f) return missing;
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

bool file_exists(const std::string& name) {
  struct stat st;
  return lstat(name.c_str(), &st) == 0;
}

int lowest_free_fd() {
  // open takes the lowest free number, so opening and closing once reveals it.
  int fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (fd >= 0) close(fd);
  return fd;
}

void check_no_descriptor_left(int expected) {
  int now = lowest_free_fd();
  if (now != expected) finding("a descriptor was left open");
}

void finding(const char* what) {
  dprintf(terminal_fd, "kivo-fuzz: %s\n", what);
  abort();
}

std::vector<std::string> split(std::string_view bytes, char sep) {
  // Starting with one empty part makes empty input give one empty string, and "a,,b" split at a
  // comma give "a", "" and "b".
  std::vector<std::string> parts(1);
  for (char c : bytes) {
    if (c == sep) {
      parts.emplace_back();
    } else {
      parts.back() += c;
    }
  }
  return parts;
}

std::string_view take_part(std::string_view& rest) {
  size_t nul = rest.find('\0');
  if (nul == std::string_view::npos) {
    std::string_view all = rest;
    rest = {};
    return all;
  }
  std::string_view part = rest.substr(0, nul);
  rest.remove_prefix(nul + 1);
  return part;
}

}  // namespace kivo::fuzz
