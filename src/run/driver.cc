#include "run/driver.h"

#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "options/messages.h"
#include "options/options.h"
#include "data/byte_stream.h"
#include "data/file_open.h"
#include "data/spool_conversion.h"
#include "pipeline/pipeline.h"
#include "pipeline/run_state.h"
#include "edge/charset.h"
#include "run/command_line.h"
#include "edge/overwrite.h"
#include "edge/standard_words.h"
#include "tag/tag_driver.h"
#include "text/names.h"

namespace kivo {

namespace {

constexpr int kMaxWords = 1000;

bool standard_input_is_device() {
  struct stat st;
  if (fstat(STDIN_FILENO, &st) != 0) return true;
  return S_ISCHR(st.st_mode);
}

// Data mode or tag mode on one open input.
bool process_input(RunState& run, const CommandLine& line, InStream& in, OutStream& out,
                   const ShownName& name) {
  if (line.tag_mode) return process_tag_file(run, in, out, name);
  return process_data_file(run, in, out, name);
}

// A spool of a pipe that speaks UTF-8 is read in its Shift-JIS form: the
// converted spool replaces it. Returns false after a message: a spool that
// is not UTF-8 or holds a character without a Shift-JIS form names its
// line; a failed read of the spool is message 2 naming it, a failed write
// of its converted copy message 1.
bool convert_piped_input(RunState& run, const CommandLine& line, const ShownName& name, int* fd) {
  SpoolConversion c =
      convert_spool(*fd, line.tag_mode ? SpoolText::LineEnds : SpoolText::Characters);
  const char* shown = line.stdin_name ? line.stdin_name->c_str() : kStandardInputShown;
  switch (c.outcome) {
    case SpoolOutcome::AsItIs:
      return true;
    case SpoolOutcome::Converted:
      ::close(*fd);
      *fd = c.fd;
      return true;
    case SpoolOutcome::NotUtf8:
      report_pipe_not_utf8(run.errors, shown, c.line);
      return false;
    case SpoolOutcome::NoForm:
      report_unconvertible_line(run.errors, shown, c.line);
      return false;
    case SpoolOutcome::ReadFailed:
      report_naming_input(run.errors, ERR_OPEN, name);
      return false;
    case SpoolOutcome::WriteFailed:
      break;
  }
  report_error(run.errors, ERR_STDIN);
  return false;
}

int run_standard_input(RunState& run, const CommandLine& line, OutStream& out,
                       CharsetRule& charset) {
  if (!run.options.has(STDIN_REDIRECTED)) {
    report_error(run.errors, ERR_STDIN);
    return 1;
  }
  const StreamKind kind = stream_kind(STDIN_FILENO);
  int64_t start = 0;
  bool owned = false;
  const ShownName name(line.stdin_name ? line.stdin_name->c_str() : "", false);
  int fd = seekable_standard_input(&start, &owned);
  if (fd == kStandardInputUnread) {
    report_naming_input(run.errors, ERR_OPEN, name);
    return 1;
  }
  if (fd < 0) {
    report_error(run.errors, ERR_STDIN);
    return 1;
  }
  if (owned && charset.converts_spool(kind) && !convert_piped_input(run, line, name, &fd)) {
    ::close(fd);
    return 1;
  }
  InStream in(fd, start, owned);
  return process_input(run, line, in, out, name) ? 0 : 1;
}

// True iff the temporary file's name already stands for a file the run
// reads (a file argument, the format file, an other data file), under
// whatever name: creating it would destroy that input.
bool temp_is_an_input(const RunState& run, const CommandLine& line, int argc, char** argv) {
  struct stat temp;
  if (lstat(Replacement::kTempName, &temp) != 0) return false;
  const FormatFile& format = run.format_file;
  if (format.loaded && format.device == static_cast<uint64_t>(temp.st_dev) &&
      format.inode == static_cast<uint64_t>(temp.st_ino)) {
    return true;
  }
  if (run.other_files.holds_file(temp.st_dev, temp.st_ino)) return true;
  for (int i = line.first_file; i < argc; ++i) {
    struct stat st;
    std::string path = resolve_file_name(argv[i]);
    if (stat(path.c_str(), &st) == 0 && st.st_dev == temp.st_dev && st.st_ino == temp.st_ino) {
      return true;
    }
  }
  return false;
}

int report_status(RunState& run, Error error, const char* name) {
  report_error(run.errors, error, name);
  return 1;
}

// Under -o: KIVO.$$$ made and locked, and the first data file locked, before
// any input is read.
int start_overwrite(RunState& run, const CommandLine& line, int argc, char** argv,
                    Replacement& replacement, const std::string& shown) {
  if (temp_is_an_input(run, line, argc, argv) || !replacement.create_temp()) {
    return report_status(run, ERR_OPEN, Replacement::kTempName);
  }
  switch (replacement.hold_target(resolve_file_name(argv[line.first_file]))) {
    case Replacement::Hold::Held:
      return 0;
    case Replacement::Hold::OwnTemp:
      report_error(run.errors, ERR_OPEN, Replacement::kTempName);
      break;
    case Replacement::Hold::Refused:
      break;
  }
  return report_status(run, ERR_OVERWRITE, shown.c_str());
}

// After the inputs: the output replaces the first data file only when every
// input was read and every write to KIVO.$$$ succeeded. When no input had a
// record (no pipeline ran) the data file stays as it is.
int finish_overwrite(RunState& run, OutStream& temp, Replacement& replacement,
                     const std::string& shown) {
  if (!temp.close()) return report_status(run, ERR_OVERWRITE, shown.c_str());
  if (!run.had_records) {
    replacement.discard();
    return run.skipped_input ? 1 : 0;
  }
  // A merge that lacks an input must not take the data file's place.
  if (run.skipped_input) {
    replacement.keep();
    return report_status(run, ERR_OVERWRITE, shown.c_str());
  }
  // A format can write line ends that the next run would not read back.
  if (refused_written_line_ends(run, replacement.temp_fd(), shown.c_str(), Replacement::kTempName)) {
    replacement.discard();
    return report_status(run, ERR_OVERWRITE, shown.c_str());
  }
  if (replacement.commit()) return 0;
  report_error(run.errors, ERR_OVERWRITE, shown.c_str());
  if (replacement.displaced() != nullptr) {
    report_other_version(run.errors, shown.c_str(),
                         upper_cased_name(replacement.displaced()).c_str());
  }
  return 1;
}

// A fatal error during the inputs. After a failed read or a refused input
// under -o the output is incomplete: KIVO.$$$ goes and the first data file
// stays as it was.
int end_early(RunState& run, bool overwriting, Replacement& replacement, const std::string& shown) {
  if (!overwriting || !(run.read_failed || run.refused_line_ends)) return 1;
  replacement.discard();
  return report_status(run, ERR_OVERWRITE, shown.c_str());
}

// The input named by argv[i]; under -o the first data file, under every
// spelling of the first file argument, is read through the descriptor that
// holds its lock.
InStream open_input(char** argv, int i, int first, const Replacement* replacement) {
  if (replacement != nullptr && strcmp(argv[i], argv[first]) == 0) {
    int fd = replacement->read_target();
    if (fd >= 0) return InStream(fd, 0, true);
  }
  return open_data_file(argv[i]);
}

int run_files(RunState& run, const CommandLine& line, int argc, char** argv, OutStream& std_out) {
  bool overwriting = !line.tag_mode && run.options.has(OVERWRITE);
  Replacement replacement;
  std::unique_ptr<OutStream> temp;
  const std::string shown = upper_cased_name(argv[line.first_file]);
  if (overwriting) {
    if (start_overwrite(run, line, argc, argv, replacement, shown) != 0) return 1;
    temp = std::make_unique<OutStream>(replacement.temp_fd(), false);
  }
  OutStream& out = temp ? *temp : std_out;
  run.strict_line_ends = overwriting;
  for (int i = line.first_file; i < argc; ++i) {
    const std::string name = upper_cased_name(argv[i]);
    InStream in = open_input(argv, i, line.first_file, overwriting ? &replacement : nullptr);
    if (!in.is_open()) {
      report_error(run.errors, ERR_OPEN, name.c_str());
      // The first data file of -o that does not exist yet is the one the
      // run creates: not having it is no missing input.
      if (!overwriting || !replacement.creates_target() || name != shown) {
        run.skipped_input = true;
      }
      continue;
    }
    // Under whatever name, the run's own output is never one of its inputs.
    if (overwriting && replacement.is_own_temp(in.fd())) {
      report_error(run.errors, ERR_OPEN, Replacement::kTempName);
      replacement.discard();
      return report_status(run, ERR_OVERWRITE, shown.c_str());
    }
    if (!process_input(run, line, in, out, name.c_str())) {
      return end_early(run, overwriting, replacement, shown);
    }
    // A failed write to standard output ends the run; flushing after each
    // input finds it before anything more is done.
    if (!temp && !out.flush()) return 1;
  }
  if (temp) return finish_overwrite(run, *temp, replacement, shown);
  return 0;
}

// The inputs one after another, and the overwrite. Returns the exit status.
int run_inputs(RunState& run, const CommandLine& line, int argc, char** argv,
               CharsetRule& charset) {
  OutStream std_out(STDOUT_FILENO, false);
  set_up_display(std_out, STDOUT_FILENO, charset);
  int status = line.first_file >= argc ? run_standard_input(run, line, std_out, charset)
                                       : run_files(run, line, argc, argv, std_out);
  if (!std_out.close() || run.skipped_input) status = 1;
  return status;
}

}  // namespace

int run_kivo(int argc, char** argv) {
  if (argc > kMaxWords) return 1;
  OutStream errors(STDERR_FILENO, false, true);
  errors.ignore_failures();  // a closed standard error never ends a run
  CharsetRule charset = charset_rule_from_environment();
  set_up_display(errors, STDERR_FILENO, charset);
  if (charset.mode() == CharsetMode::Unknown) {
    report_bad_charset(errors, getenv("KIVO_CHARSET"));
    return 1;
  }
  if (StandardWord word = standard_word(argc, argv); word != StandardWord::None) {
    return answer_standard_word(word, "kivo", print_usage, charset) ? 0 : 1;
  }
  Options options;
  if (!standard_input_is_device()) options.flags |= STDIN_REDIRECTED;
  CommandLine line;
  ValueConversion conversion(charset);
  ParseOutcome outcome = parse_options(argc, argv, &options, &line, &conversion);
  switch (outcome) {
    case ParseOutcome::BadValue:
      report_bad_value(errors, line.bad_value);
      return 1;
    case ParseOutcome::Usage:
      print_usage(errors);
      return 1;
    case ParseOutcome::Help:
      print_usage(errors);
      return 0;
    case ParseOutcome::MacroHelp:
      print_macro_help(errors);
      return 0;
    case ParseOutcome::Run:
    case ParseOutcome::Exhausted:
      break;
  }
  // -o keeps exactly what the run writes: how a value was typed must not be
  // a guess there.
  const bool overwrites = outcome == ParseOutcome::Run && !line.tag_mode && options.has(OVERWRITE) &&
                    line.first_file < argc;
  if (overwrites && line.guessed_value != nullptr) {
    report_guess_under_overwrite(errors, line.guessed_value);
    return 1;
  }
  apply_index_reset(line, &options);
  apply_wildcard_rule(&options, &line);
  RunState run(options, errors);
  if (!load_format_file(options.format, &run.format_file, errors) ||
      !run.other_files.collect(run.format(), options.syntax, errors, line.format_names_as_given)) {
    // A failed read ends a run that was to overwrite before anything is made
    // (the error stream is given as the output: it copies no ranges).
    const bool read_failed =
        run.format_file.read_failed || run.other_files.failed_read(errors) != nullptr;
    if (read_failed && overwrites) {
      report_error(errors, ERR_OVERWRITE, upper_cased_name(argv[line.first_file]).c_str());
    }
    return 1;
  }
  return outcome == ParseOutcome::Exhausted ? 0 : run_inputs(run, line, argc, argv, charset);
}

}  // namespace kivo
