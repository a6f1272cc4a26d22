// What the fuzz targets share: quiet standard streams, a scratch folder of
// their own to run in, small file helpers, and a check that an iteration
// left no descriptor open.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kivo::fuzz {

// From LLVMFuzzerInitialize: puts "-close_fd_mask=3" in front of the
// caller's flags, so that libFuzzer sends the program's standard output and
// standard error to /dev/null once at start-up while its own log and the
// sanitizer reports still reach the terminal, and an absolute
// "-artifact_prefix" (the current directory), so that a crash found while
// an input runs in the scratch folder is kept where libFuzzer would keep it.
// A flag given by the caller overrides both. Standard input becomes
// /dev/null (a character device).
void quiet_standard_streams(int* argc, char*** argv);

// Creates a private folder under $TMPDIR (or /tmp), removed when the
// process exits normally.
void make_scratch_folder();

// While it lives, the scratch folder is the current directory (libFuzzer
// reads and writes its corpus between inputs, relative to the directory it
// started in).
class InScratchFolder {
 public:
  InScratchFolder();
  ~InScratchFolder();
  InScratchFolder(const InScratchFolder&) = delete;
  InScratchFolder& operator=(const InScratchFolder&) = delete;
};

// Removes everything in the current directory (the scratch folder).
// REQUIRES: an InScratchFolder lives.
void clear_scratch_folder();

void write_file(const std::string& name, std::string_view bytes);
// The file's bytes, or `missing` when it cannot be read.
std::string read_file(const std::string& name, const std::string& missing = "<missing>");
bool file_exists(const std::string& name);

// The lowest descriptor number that is free now. An iteration that leaves
// a file open makes it grow.
int lowest_free_fd();
// Aborts (a finding) when the lowest free descriptor is not `expected`.
void check_no_descriptor_left(int expected);

// A finding of the harness's own checks: writes `what` to the terminal (the
// standard error the process started with) and aborts, so that libFuzzer
// keeps the input as a crash.
[[noreturn]] void finding(const char* what);

// The bytes of `rest` up to its first NUL (all of it when there is none);
// `rest` moves past that NUL.
std::string_view take_part(std::string_view& rest);

// Splits at every `sep`; n separators give n + 1 parts.
std::vector<std::string> split(std::string_view bytes, char sep);

}  // namespace kivo::fuzz
