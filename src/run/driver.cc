#include "run/driver.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "data/file_open.h"
#include "data/record_scan.h"
#include "output/format_file.h"
#include "output/other_files.h"
#include "run/charset.h"
#include "run/command_line.h"
#include "run/messages.h"
#include "run/options.h"
#include "run/pipeline.h"
#include "tag/tag_driver.h"

namespace kivo {

namespace {

constexpr int kMaxWords = 1000;
constexpr const char* kTempName = "KIVO.$$$";

bool standard_input_is_device() {
  struct stat st;
  if (fstat(STDIN_FILENO, &st) != 0) return true;
  return S_ISCHR(st.st_mode);
}

// Data mode or tag mode on one open input.
bool process_input(const CommandLine& line, InStream& in, OutStream& out, const char* name) {
  if (line.tag_mode) return process_tag_file(in, out);
  return process_data_file(in, out, name);
}

int run_standard_input(const CommandLine& line, OutStream& out) {
  if (!options.has(STDIN_REDIRECTED)) {
    report_error(ERR_STDIN);
    return 1;
  }
  int64_t start = 0;
  bool owned = false;
  int fd = seekable_standard_input(&start, &owned);
  if (fd < 0) {
    report_error(ERR_STDIN);
    return 1;
  }
  InStream in(fd, start, owned);
  bool ok = process_input(line, in, out, line.stdin_name ? line.stdin_name : "");
  return ok ? 0 : 1;
}

// True iff the temporary file's name already stands for one of the file
// arguments: creating it would destroy that input before it is read.
bool temp_is_an_input(const CommandLine& line, int argc, char** argv) {
  struct stat temp;
  if (lstat(kTempName, &temp) != 0) return false;
  for (int i = line.first_file; i < argc; ++i) {
    struct stat st;
    std::string path = resolve_file_name(argv[i]);
    if (stat(path.c_str(), &st) == 0 && st.st_dev == temp.st_dev && st.st_ino == temp.st_ino) {
      return true;
    }
  }
  return false;
}

// The temporary file of -o, made afresh: never followed through a symbolic
// link, and an old one is unlinked rather than truncated, so that nothing is
// written through a hard link to another file.
int create_temp_file() {
  struct stat st;
  if (lstat(kTempName, &st) == 0) {
    if (!S_ISREG(st.st_mode) || unlink(kTempName) != 0) return -1;
  }
  return open(kTempName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
}

bool copy_file(int from, int to) {
  std::unique_ptr<char[]> buf(new char[InStream::kBufferSize]);
  for (;;) {
    ssize_t n = read(from, buf.get(), InStream::kBufferSize);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    for (ssize_t done = 0; done < n;) {
      ssize_t w = write(to, buf.get() + done, n - done);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) return false;
      done += w;
    }
  }
}

int overwrite_failed(const char* name) {
  options.error_file_name = name;
  report_error(ERR_OVERWRITE);
  return 1;
}

// Replaces the first data file by the temporary file's content. The
// original is removed only after the whole output reached the temporary
// file; whenever this fails, the temporary file is kept.
int overwrite(OutStream& temp, const char* shown, const std::string& path) {
  if (!temp.close()) return overwrite_failed(shown);
  if (temp.bytes_written() == 0) {  // no input had a record: keep the file
    unlink(kTempName);
    return 0;
  }
  // The temporary file is reopened before the data file goes, so that a
  // failure here leaves the data file as it was.
  int from = open(kTempName, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (from < 0) return overwrite_failed(shown);
  struct stat st;
  mode_t mode = 0666;
  bool existed = stat(path.c_str(), &st) == 0;
  if (existed) mode = st.st_mode & 07777;
  unlink(path.c_str());
  int to = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (to < 0) {
    close(from);
    return overwrite_failed(shown);
  }
  if (existed) fchmod(to, mode);
  bool ok = copy_file(from, to);
  close(from);
  if (close(to) != 0) ok = false;
  if (!ok) return overwrite_failed(shown);
  unlink(kTempName);
  return 0;
}

int run_files(const CommandLine& line, int argc, char** argv, OutStream& std_out) {
  bool overwriting = !line.tag_mode && options.has(OVERWRITE);
  std::unique_ptr<OutStream> temp;
  if (overwriting) {
    int fd = temp_is_an_input(line, argc, argv) ? -1 : create_temp_file();
    if (fd < 0) {
      options.error_file_name = kTempName;
      report_error(ERR_OPEN);
      return 1;
    }
    temp = std::make_unique<OutStream>(fd, true);
  }
  OutStream& out = temp ? *temp : std_out;
  std::string first_path;
  for (int i = line.first_file; i < argc; ++i) {
    std::string as_written = argv[i];
    const char* name = upper_case_name(argv[i]);
    std::string resolved;
    InStream in = open_data_file(as_written, &resolved);
    if (i == line.first_file) first_path = resolved;
    if (!in.is_open()) {
      options.error_file_name = name;
      report_error(ERR_OPEN);
      continue;
    }
    if (!process_input(line, in, out, name)) return 1;
    // A failed write to standard output ends the run; flushing after each
    // input finds it before anything more is done.
    if (!temp && !out.flush()) return 1;
  }
  if (temp) return overwrite(*temp, argv[line.first_file], first_path);
  return 0;
}

}  // namespace

bool process_data_file(InStream& in, OutStream& out, const char* name, Allocator alloc) {
  std::unique_ptr<RecordTable> table = RecordTable::allocate(alloc);
  if (!table) {
    report_error(ERR_NO_MEMORY);
    return false;
  }
  int n = scan_records(in, *table);
  if (n < 0) return false;
  if (n > 0) run_pipeline(in, out, *table, n, name);
  return true;
}

namespace {

// The inputs one after another, and the overwrite. Returns the exit status.
int run_inputs(const CommandLine& line, int argc, char** argv, const CharsetSetting& charset) {
  OutStream std_out(STDOUT_FILENO, false);
  set_up_display(std_out, STDOUT_FILENO, charset);
  int status = line.first_file >= argc ? run_standard_input(line, std_out)
                                       : run_files(line, argc, argv, std_out);
  if (!std_out.close()) status = 1;
  return status;
}

}  // namespace

int run_kivo(int argc, char** argv) {
  if (argc > kMaxWords) return 1;
  const CharsetSetting charset = set_up_charset();
  if (charset.mode == CharsetMode::Unknown) {
    report_bad_charset(charset.value);
    return 1;
  }
  if (!standard_input_is_device()) options.flags |= STDIN_REDIRECTED;
  CommandLine line;
  ValueConversion conversion;
  ParseOutcome outcome =
      parse_options(argc, argv, &line, charset.mode == CharsetMode::Utf8 ? &conversion : nullptr);
  switch (outcome) {
    case ParseOutcome::BadValue:
      report_bad_value(line.bad_value);
      return 1;
    case ParseOutcome::Usage:
      print_usage();
      return 1;
    case ParseOutcome::Help:
      print_usage();
      return 0;
    case ParseOutcome::MacroHelp:
      print_macro_help();
      return 0;
    case ParseOutcome::Run:
    case ParseOutcome::Exhausted:
      break;
  }
  apply_index_reset(line);
  apply_wildcard_rule();
  int status = 1;
  if (load_format_file() && collect_other_files(options.format)) {
    status = outcome == ParseOutcome::Exhausted ? 0 : run_inputs(line, argc, argv, charset);
  }
  close_other_files();
  return status;
}

}  // namespace kivo
