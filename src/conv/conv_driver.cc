#include "conv/conv_driver.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "conv/conv_options.h"
#include "conv/csv_export.h"
#include "conv/csv_import.h"
#include "conv/jsonl_export.h"
#include "conv/jsonl_import.h"
#include "conv/recode.h"
#include "conv/row_columns.h"
#include "conv/sqlite_command.h"
#include "data/byte_stream.h"
#include "data/file_open.h"
#include "data/line_reading.h"
#include "edge/charset.h"
#include "edge/fault_point.h"
#include "edge/overwrite.h"
#include "edge/standard_words.h"
#include "edge/tool_messages.h"
#include "edge/value_conversion.h"
#include "options/options.h"
#include "rows/columns.h"
#include "rows/row_spool.h"
#include "rows/row_template.h"
#include "rows/selection.h"
#include "text/conversion.h"
#include "text/cp932_table.h"

namespace kivo {

namespace {

constexpr std::string_view kProgram = "kivoconv";

// clang-format off
constexpr const char* kUsage[] = {
    "\x8Eg\x97p\x95\xFB\x96@: kivoconv --to-kivo [--strict] [-o <f> | --in-place] [<\x83t\x83@\x83" "C\x83\x8B\x96\xBC> \x81" "c]\n",  // usage
    "          kivoconv --to-utf8 [--crlf] [--strict] [-o <f> | --in-place] [<\x83t\x83@\x83" "C\x83\x8B\x96\xBC> \x81" "c]\n",
    "          kivoconv --mend-line-ends [-o <f> | --in-place] [<\x83t\x83@\x83" "C\x83\x8B\x96\xBC> \x81" "c]\n",
    "          kivoconv --to-csv | --to-tsv [<\x91I\x91\xF0>] [--template <t> | --column <\x96\xBC\x91O>=<\x94\xD4\x92n> \x81" "c] [--no-header] [--bom] [--spreadsheet] [--sjis] [--escape] [-o <f>] [<\x83t\x83@\x83" "C\x83\x8B\x96\xBC> \x81" "c]\n",  // usage: export
    "          kivoconv --from-csv | --from-tsv [-@ <s>] [-, <c>] [--template <t>] [--comment <\x8Ds>] [--no-header] [--ignore-extra] [--sjis] [--escape] [--strict] [-o <f>] [<\x83t\x83@\x83" "C\x83\x8B\x96\xBC> \x81" "c]\n",  // usage: import
    "          kivoconv --to-sqlite <db> [<\x91I\x91\xF0>] [--table <t>] [--replace] [--fts] [--strict] [--template <f> | --column <\x96\xBC\x91O>=<\x94\xD4\x92n> \x81" "c] [<\x83t\x83@\x83" "C\x83\x8B\x96\xBC> \x81" "c]\n",
    "          kivoconv --to-jsonl [--strict] [<\x91I\x91\xF0>] [-o <f>] [<\x83t\x83@\x83" "C\x83\x8B\x96\xBC> \x81" "c]\n",
    "          kivoconv --from-jsonl [--strict] [-o <f>] [<\x83t\x83@\x83" "C\x83\x8B\x96\xBC> \x81" "c]\n",
    " --to-kivo\tUTF-8 (LF \x82\xA9 CR LF) \x82\xA9\x82\xE7 kivo \x82\xCC\x83t\x83@\x83" "C\x83\x8B (Shift-JIS, CR LF) \x82\xD6\n",  // UTF-8 to a kivo file
    " --to-utf8\tkivo \x82\xCC\x83t\x83@\x83" "C\x83\x8B\x82\xA9\x82\xE7 UTF-8 (LF) \x82\xD6\n",  // a kivo file to UTF-8
    " --crlf\t\t(--to-utf8) CR LF \x82\xF0\x8E" "c\x82\xB7\n",  // keep CR LF
    " --strict\t\x96\xDF\x82\xB7\x82\xC6\x95\xCA\x82\xCC\x95\xB6\x8E\x9A\x82\xC9\x82\xC8\x82\xE9\x82\xE0\x82\xCC (--to-utf8, --to-sqlite, --to-jsonl \x82\xC5\x82\xCD\x8C`\x82\xAA 2 \x82\xC2\x82\xA0\x82\xE9\x95\xB6\x8E\x9A\x82\xE0) \x82\xF0\x83G\x83\x89\x81[\x82\xC9\x82\xB7\x82\xE9\n",  // a trip that changes a character is an error
    " --mend-line-ends\tCR \x82\xBE\x82\xAF\x81" "ALF \x82\xBE\x82\xAF\x82\xCC\x8Ds\x96\x96\x82\xF0 CR LF \x82\xC9 (\x82\xD9\x82\xA9\x82\xCC\x83o\x83" "C\x83g\x82\xCD\x82\xBB\x82\xCC\x82\xDC\x82\xDC)\n",  // CR alone, LF alone to CR LF
    " --to-csv\t\x83\x8C\x83R\x81[\x83h\x82\xF0 CSV \x82\xCC\x8Ds\x82\xC9 (UTF-8, CR LF)\n",  // records as CSV rows
    " --to-tsv\t\x83\x8C\x83R\x81[\x83h\x82\xF0 TSV \x82\xCC\x8Ds\x82\xC9 (UTF-8, LF)\n",  // records as TSV rows
    " --from-csv\tCSV \x82\xCC\x8Ds\x82\xA9\x82\xE7 kivo \x82\xCC\x83t\x83@\x83" "C\x83\x8B\x82\xD6\n",  // CSV rows to a kivo file
    " --from-tsv\tTSV \x82\xCC\x8Ds\x82\xA9\x82\xE7 kivo \x82\xCC\x83t\x83@\x83" "C\x83\x8B\x82\xD6\n",  // TSV rows to a kivo file
    " --no-header\t\x8C\xA9\x8Fo\x82\xB5\x82\xCC\x8Ds\x82\xC8\x82\xB5\n",  // no header row
    " --bom\t\t\x90\xE6\x93\xAA\x82\xC9 UTF-8 \x82\xCC BOM\n",  // a UTF-8 BOM first
    " --spreadsheet\t--bom \x82\xC6\x81" "A= + - @ TAB CR \x82\xC5\x8En\x82\xDC\x82\xE9\x83Z\x83\x8B\x82\xCC\x91O\x82\xC9 '\n",  // --bom and an apostrophe before formulas
    " --sjis\t\tCSV/TSV \x82\xE0 Shift-JIS (\x95\x84\x8D\x86\x83y\x81[\x83W 932) \x82\xCC\x82\xDC\x82\xDC\n",  // CSV/TSV in Shift-JIS
    " --escape\t(TSV) TAB, LF, CR, \x5C \x82\xF0 \x5Ct \x5Cn \x5Cr \x5C\x5C \x82\xC9\n",  // TSV escapes
    " --comment <\x8Ds>\t(--from-*) \x90\xE6\x93\xAA\x82\xCC\x83R\x83\x81\x83\x93\x83g\x8Ds\n",  // a comment line first
    " --ignore-extra\t(--from-*) \x83" "e\x83\x93\x83v\x83\x8C\x81[\x83g\x82\xC9\x82\xC8\x82\xA2\x97\xF1\x82\xF0\x8F\x9C\x82\xAD\n",  // columns not in the template left out
    " -o <f>\t\t<f> \x82\xC9\x8F\x91\x82\xAD (\x83" "f\x83t\x83H\x83\x8B\x83g: \x95W\x8F\x80\x8Fo\x97\xCD)\n",  // write to f
    " --in-place\t\x82\xBB\x82\xEA\x82\xBC\x82\xEA\x82\xCC\x83t\x83@\x83" "C\x83\x8B\x82\xF0\x92u\x82\xAB\x8A\xB7\x82\xA6\x82\xE9\n",  // replace each file
    // --to-sqlite
    " --to-sqlite <db>\tSQLite \x82\xCC\x83" "f\x81[\x83^\x83x\x81[\x83X <db> \x82\xCC 1 \x82\xC2\x82\xCC\x95\x5C\x82\xD6\n",  // to one table of an SQLite database
    " --table <t>\t(--to-sqlite) \x95\x5C\x82\xCC\x96\xBC\x91O (\x83" "f\x83t\x83H\x83\x8B\x83g: \x83t\x83@\x83" "C\x83\x8B\x82\xCC\x96\xBC\x91O)\n",  // the table's name
    " --replace\t(--to-sqlite) kivoconv \x82\xAA\x8D\xEC\x82\xC1\x82\xBD\x95\x5C\x82\xF0\x8D\xEC\x82\xE8\x92\xBC\x82\xB7\n",  // make kivoconv's table again
    " --fts\t\t(--to-sqlite) \x91S\x95\xB6\x8C\x9F\x8D\xF5\x82\xCC\x95\x5C <t>_fts \x82\xE0\x8D\xEC\x82\xE9\n",  // the full-text table too
    // --to-jsonl, --from-jsonl
    " --to-jsonl\t\x91I\x82\xF1\x82\xBE\x83\x8C\x83R\x81[\x83h\x82\xF0 JSON Lines (UTF-8) \x82\xC9\n",  // the selected records as JSON Lines
    " --from-jsonl\tJSON Lines \x82\xA9\x82\xE7 kivo \x82\xCC\x83t\x83@\x83" "C\x83\x8B (Shift-JIS, CR LF) \x82\xD6\n",  // JSON Lines to a kivo file
    " <\x91I\x91\xF0>\t\t(--to-csv, --to-tsv, --to-jsonl, --to-sqlite) kivo \x82\xCC -a -k -kn -kw -K -s -r -u -dl -df -@ -@L -, -,I -c -D\n",  // the selection: kivo's words
    " --template <f>\t\x97\xF1\x82\xCC\x95\xC0\x82\xD1\x82\xF0\x8F\x91\x82\xA2\x82\xBD\x83" "e\x83\x93\x83v\x83\x8C\x81[\x83g\n",  // a template of the columns
    " --column <\x96\xBC\x91O>=<\x94\xD4\x92n>\t\x97\xF1 1 \x82\xC2 (\x82\xAD\x82\xE8\x95\xD4\x82\xB9\x82\xDC\x82\xB7)\n",  // one column, repeatable
    " -h, --help\t\x82\xB1\x82\xCC\x83\x81\x83" "b\x83Z\x81[\x83W\n",  // this message
};
// clang-format on

void print_conv_usage(OutStream& err) {
  for (const char* line : kUsage) err.write(line);
  err.flush();
}

// One input, open from the check to the conversion.
struct Input {
  std::string name;  // as given (kStdinName for standard input)
  InStream in;
  int64_t start = 0;
  std::string path = {};  // the file opened (see open_data_file)
  Expected was = {};      // --in-place: what `path` stood for when it was opened
};

// Does `path` (links followed) name the file open in `in`? After the lock
// of --in-place it must: a file put under the name meanwhile would be
// replaced by the conversion of another.
bool names_file(const char* path, const InStream& in) {
  struct stat st;
  const FileIdentity& id = in.file_id();
  return stat(path, &st) == 0 && id.known && id.device == st.st_dev && id.inode == st.st_ino;
}

// Opens the inputs; reports those that cannot be opened. Returns false when
// one could not.
bool open_inputs(const ConvOptions& o, int argc, char** argv, OutStream& err,
                 std::vector<Input>* inputs) {
  if (o.first_file >= argc) {
    struct stat st;
    if (fstat(STDIN_FILENO, &st) == 0 && S_ISCHR(st.st_mode)) {
      report_tool_error(err, kProgram, ToolError::BadStdin);
      return false;
    }
    int64_t start = 0;
    bool owned = false;
    int fd = seekable_standard_input(&start, &owned);
    if (fd < 0) {
      report_tool_error(err, kProgram, ToolError::ReadFailed, kStdinName);
      return false;
    }
    inputs->push_back({std::string(kStdinName), InStream(fd, start, owned), start});
    return true;
  }
  bool all = true;
  for (int i = o.first_file; i < argc; ++i) {
    std::string path;
    Expected was;
    InStream in = open_data_file(argv[i], &path);
    if (!in.is_open()) {
      report_tool_error(err, kProgram, ToolError::CannotOpen, argv[i]);
      all = false;
      continue;
    }
    // --in-place: held from before the check until the new file stands in
    // its place, as kivo's -o holds its data file.
    if (o.in_place && (!lock_file(in.fd()) || !take_expected(path, in.fd(), &was))) {
      report_tool_error(err, kProgram, ToolError::CannotWrite, argv[i]);
      all = false;
      continue;
    }
    inputs->push_back({argv[i], std::move(in), 0, std::move(path), was});
  }
  return all;
}

// The check of every input. Returns the exit status so far.
int check_inputs(const Recoding& r, std::vector<Input>& inputs, OutStream& err) {
  int status = 0;
  for (Input& input : inputs) {
    bool read_failed = false;
    if (check_conversion(r, input.in, input.name, err, &read_failed)) continue;
    if (read_failed) {
      report_tool_error(err, kProgram, ToolError::ReadFailed, input.name);
      status = 2;
    } else if (status == 0) {
      status = 1;
    }
  }
  return status;
}

// Converts the inputs one after another into `out`. Returns the status.
int convert_inputs(const Recoding& r, std::vector<Input>& inputs, OutStream& out, OutStream& err,
                   std::string_view out_name) {
  for (Input& input : inputs) {
    input.in.seek(input.start);
    if (!convert_file(r, input.in, out)) {
      out.flush();
      report_tool_error(err, kProgram, ToolError::ReadFailed, input.name);
      return 2;
    }
  }
  if (!out.close()) {
    report_tool_error(err, kProgram, ToolError::CannotWrite, out_name);
    return 2;
  }
  return 0;
}

// Is `path` one of the inputs? Writing it would destroy that input.
bool is_an_input(const char* path, const std::vector<Input>& inputs) {
  for (const Input& input : inputs) {
    if (names_file(path, input.in)) return true;
  }
  return false;
}

// Puts what `write` writes in place of the file `path` in one step: into a
// temporary file beside it, which takes the owner and mode of the file it
// replaces (a new file's bits when there is none), is fsync'd and then put
// in its place when `path` still stands for `was` (the steps of kivo's -o).
// `shown` names the file in a message. Returns the status; on any failure
// `path` is untouched and nothing is left beside it, but for a version
// saved by another program meanwhile, whose name a message gives.
template <typename Write>
int replace_file(const std::string& path, const Expected& was, std::string_view shown,
                 OutStream& err, Write write) {
  const struct stat* old = was.exists && S_ISREG(was.file.st_mode) ? &was.file : nullptr;
  char name[4096];
  bool named = false;
  const int fd = open_temp_beside(path, name, sizeof name, &named);
  if (fd < 0) {
    report_tool_error(err, kProgram, ToolError::CannotWrite, shown);
    return 2;
  }
  OutStream out(fd, false);
  int status = write(out);
  if (status == 0) {
    Placed placed = Placed::Refused;
    if (out.flush() && (old != nullptr ? give_owner_and_mode(fd, *old) : give_new_file_mode(fd)) &&
        fsync(fd) == 0) {
      fault_point("temp-written");
      placed = replace_by_temp(fd, named, name, sizeof name, path, was);
      named = false;  // in place, removed, or another program's version now
    }
    if (placed != Placed::Done) {
      report_tool_error(err, kProgram, ToolError::CannotWrite, shown);
      if (placed == Placed::Elsewhere)
        report_tool_error(err, kProgram, ToolError::OtherVersion, name);
      status = 2;
    }
  }
  if (status != 0 && named) unlink(name);
  close(fd);
  return status;
}

// --in-place, one file: its conversion takes its place.
int replace_input(const Recoding& r, Input& input, OutStream& err) {
  return replace_file(input.path, input.was, input.name, err, [&](OutStream& out) {
    input.in.seek(input.start);
    if (convert_file(r, input.in, out)) return 0;
    report_tool_error(err, kProgram, ToolError::ReadFailed, input.name);
    return 2;
  });
}

// Writes what `write` writes (write(out, name) returns the status) to
// standard output or to `output`, replaced in one step when it is a regular
// file. `is_input(path)`: does the path name an input (never written)?
template <typename IsInput, typename Write>
int write_to(const char* output, IsInput is_input, OutStream& err, Write write) {
  if (output == nullptr) {
    OutStream out(STDOUT_FILENO, false);  // the data: never converted for display
    return write(out, "-");
  }
  if (is_input(output)) {
    report_tool_error(err, kProgram, ToolError::CannotWrite, output);
    return 2;
  }
  // A regular OUT is replaced whole, never left half written (a symbolic
  // link of that name is replaced by the file, as kivo's -o replaces one),
  // and only when it is still the file found here.
  Expected was;
  struct stat old;
  const bool exists = stat(output, &old) == 0;
  expect_name(output, &was);
  if (exists && !S_ISREG(old.st_mode)) {
    // A device or a FIFO (such as /dev/stdout) is written as it is.
    int fd = open(output, O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
      report_tool_error(err, kProgram, ToolError::CannotWrite, output);
      return 2;
    }
    OutStream out(fd, true);
    return write(out, output);
  }
  return replace_file(output, was, output, err, [&](OutStream& out) { return write(out, output); });
}

int write_output(const Recoding& r, std::vector<Input>& inputs, OutStream& err) {
  const ConvOptions& o = r.options;
  if (o.in_place) {
    int status = 0;
    for (Input& input : inputs) {
      if (replace_input(r, input, err) != 0) status = 2;
    }
    return status;
  }
  return write_to(
      o.output, [&](const char* path) { return is_an_input(path, inputs); }, err,
      [&](OutStream& out, std::string_view name) {
        return convert_inputs(r, inputs, out, err, name);
      });
}

// ---- Records as JSON Lines ----

// Does `path` name one of the files named as inputs?
bool names_a_file_argument(const char* path, const ConvOptions& o, int argc, char** argv) {
  struct stat out;
  if (stat(path, &out) != 0) return false;
  for (int i = o.first_file; i < argc; ++i) {
    struct stat in;
    if (stat(resolve_file_name(argv[i]).c_str(), &in) == 0 && in.st_dev == out.st_dev &&
        in.st_ino == out.st_ino) {
      return true;
    }
  }
  return false;
}

// What an export or an import writes, where nothing at all may stay of a
// run that refuses anything: `make(out)` writes it and returns the status.
// A regular file is written in place (-o OUT through a temporary file
// beside it, standard output cut back to where it stood); anything else
// (a pipe, a terminal, a device, and a file opened to append, whose offset
// does not say where the run's bytes will go and which others may append
// to meanwhile) gets it only once it is all made, from an unnamed temporary
// file.
template <typename Make>
int write_checked(const ConvOptions& o, int argc, char** argv, OutStream& err, Make make) {
  auto is_input = [&](const char* path) { return names_a_file_argument(path, o, argc, argv); };
  struct stat st;
  if (o.output != nullptr && (stat(o.output, &st) != 0 || S_ISREG(st.st_mode))) {
    return write_to(o.output, is_input, err,
                    [&](OutStream& out, std::string_view) { return make(out); });
  }
  const int flags = fcntl(STDOUT_FILENO, F_GETFL);
  if (o.output == nullptr && fstat(STDOUT_FILENO, &st) == 0 && S_ISREG(st.st_mode) && flags >= 0 &&
      (flags & O_APPEND) == 0) {
    const off_t start = lseek(STDOUT_FILENO, 0, SEEK_CUR);
    if (start >= 0) {
      OutStream out(STDOUT_FILENO, false);
      int status = make(out);
      // Out before the cut, so that nothing of a refused run comes after.
      if (!out.flush() && status == 0) {
        report_tool_error(err, kProgram, ToolError::CannotWrite, "-");
        status = 2;
      }
      if (status != 0 && (ftruncate(STDOUT_FILENO, start) != 0 ||
                          lseek(STDOUT_FILENO, start, SEEK_SET) != start)) {
        report_tool_error(err, kProgram, ToolError::CannotWrite, "-");
      }
      return status;
    }
  }
  const int fd = make_unnamed_temp();
  if (fd < 0) {
    report_tool_error(err, kProgram, ToolError::CannotWrite, "-");
    return 2;
  }
  OutStream made(fd, true);
  int status = make(made);
  if (status != 0) return status;
  if (!made.flush()) {
    report_tool_error(err, kProgram, ToolError::CannotWrite, "-");
    return 2;
  }
  const uint64_t size = made.bytes_written();
  return write_to(o.output, is_input, err, [&](OutStream& out, std::string_view name) {
    InStream in(fd, 0, false);
    copy_known_bytes(in, out, 0, size);
    const bool read = !in.failed() && !out.read_failed();
    if (!out.close() || !read) {
      report_tool_error(err, kProgram, ToolError::CannotWrite, name);
      return 2;
    }
    return 0;
  });
}

std::vector<const char*> file_arguments(const ConvOptions& o, int argc, char** argv) {
  return std::vector<const char*>(argv + o.first_file, argv + argc);
}

int to_jsonl(const ConvOptions& o, int argc, char** argv, CharsetRule& charset, OutStream& err) {
  std::unique_ptr<Cp932Table> table = Cp932Table::build();
  if (!table) {
    report_tool_error(err, kProgram, ToolError::NoCp932);
    return 2;
  }
  // (A mark that cannot split lines is refused by the selection, in its own words.)
  if (rows::mark_splits_lines(o.selection.syntax.record_mark) &&
      !JsonlWriter::syntax_is_text(*table, o.selection.syntax, err)) {
    return 1;
  }
  return write_checked(o, argc, argv, err, [&](OutStream& out) {
    std::unique_ptr<JsonlWriter> writer = JsonlWriter::open(*table, o.strict, out, err);
    if (!writer) {
      report_tool_error(err, kProgram, ToolError::NoCp932);
      return 2;
    }
    const rows::SelectionInputs inputs{o.selection, o.stdin_name, file_arguments(o, argc, argv),
                                       kProgram};
    const rows::SelectionEnd end = rows::select_rows(inputs, charset, err, *writer);
    writer->finish();
    if (end == rows::SelectionEnd::Failed) return 2;
    if (end != rows::SelectionEnd::Done || writer->refused()) return 1;
    return 0;
  });
}

int from_jsonl(const ConvOptions& o, int argc, char** argv, OutStream& err) {
  std::unique_ptr<Cp932Table> table = Cp932Table::build();
  if (!table) {
    report_tool_error(err, kProgram, ToolError::NoCp932);
    return 2;
  }
  return write_checked(o, argc, argv, err, [&](OutStream& out) {
    return import_jsonl(file_arguments(o, argc, argv), *table, o.strict, out, err);
  });
}

// ---- Rows as CSV or TSV ----

// clang-format off
constexpr const char* kCommentRefused[] = {
    "",
    "--comment: \x83\x8C\x83R\x81[\x83h\x83}\x81[\x83N\x82\xC5\x8En\x82\xDC\x82\xE9\x8Ds\x82\xCD\x83R\x83\x81\x83\x93\x83g\x82\xC9\x82\xC8\x82\xE8\x82\xDC\x82\xB9\x82\xF1\n",  // a line that begins with the mark is no comment
    "--comment: #INDEX \x82\xC5\x8En\x82\xDC\x82\xE9\x8Ds\x82\xCD kivo -i \x82\xAA\x96\xDA\x8E\x9F\x82\xC6\x82\xDD\x82\xC8\x82\xB5\x82\xDC\x82\xB7\n",  // kivo -i takes #INDEX for a table of contents
    "--comment: \x89\xFC\x8Ds\x82\xCD\x8F\x91\x82\xAF\x82\xDC\x82\xB9\x82\xF1\n",  // no line end
};
// clang-format on

// The --comment values in Shift-JIS, read as option values are. Returns
// false after reporting one that cannot be converted or is refused.
bool import_comments(const ConvOptions& o, std::string_view mark, CharsetRule& charset,
                     OutStream& err, std::vector<std::string>* comments) {
  ValueConversion values(charset);
  for (const char* typed : o.rows.comments) {
    const char* c = typed_value(values, typed, err);
    if (c == nullptr) return false;
    const CommentFault fault = comment_fault(c, mark);
    if (fault != CommentFault::None) {
      err.write(kProgram);
      err.write(": ");
      err.write(kCommentRefused[static_cast<int>(fault)]);
      err.flush();
      return false;
    }
    comments->push_back(c);
  }
  return true;
}

// The columns of an export: the template's, the --column words' (false
// after the usage text when one is no column), or none yet (the default
// columns, learnt from the rows).
bool export_columns(const ConvOptions& o, const rows::Template* layout, CharsetRule& charset,
                    OutStream& err, std::vector<rows::Column>* columns) {
  if (layout != nullptr) {
    *columns = rows::template_columns(*layout);
    return true;
  }
  const int status = typed_columns(o.rows.columns, charset, err, columns);
  if (status < 0) print_conv_usage(err);
  return status == 0;
}

// Hands each selected record to the export.
class ExportSink final : public rows::RowSink {
 public:
  explicit ExportSink(Exporter* exporter) : exporter_(exporter) {}
  bool input(const rows::InputHeader&) override { return true; }
  bool record(const rows::RecordRow& row) override { return exporter_->row(row); }

 private:
  Exporter* exporter_;
};

int selection_status(rows::SelectionEnd end, const Exporter& exporter) {
  switch (end) {
    case rows::SelectionEnd::Done:
    case rows::SelectionEnd::Stopped:
      return exporter.refused() ? 1 : 0;
    case rows::SelectionEnd::Refused:
      return 1;
    case rows::SelectionEnd::Failed:
      return 2;
  }
  return 2;
}

// --to-csv, --to-tsv.
int run_export(const ConvOptions& o, const Cp932Table& table, CharsetRule& charset, int argc,
               char** argv, OutStream& err) {
  const Options& selection = o.selection;
  const rows::SelectionInputs inputs{selection, o.stdin_name, file_arguments(o, argc, argv),
                                     kProgram};
  ExportSettings s;
  s.format.tsv = o.direction == Direction::ToTsv;
  s.format.escape = o.rows.escape;
  s.format.spreadsheet = o.rows.spreadsheet;
  s.sjis = o.rows.sjis;
  s.bom = o.rows.bom || o.rows.spreadsheet;
  s.no_header = o.rows.no_header;
  s.strict = o.strict;
  s.separator = selection.syntax.separator;
  s.mark_size = selection.syntax.record_mark.size();
  rows::Template layout;
  if (o.rows.layout != nullptr) {
    const int status =
        load_layout(o.rows.layout, selection.syntax.record_mark, s.separator, err, &layout);
    if (status != 0) return status;
    s.layout = &layout;
  }
  std::vector<rows::Column> columns;
  if (!export_columns(o, s.layout, charset, err, &columns)) return 2;
  // The default columns come from every selected record: a first pass
  // learns them and keeps the rows in a temporary file for the second.
  std::unique_ptr<rows::RowSpool> spool;
  if (s.layout == nullptr && columns.empty()) {
    const int status = learn_default_columns(inputs, s.separator, charset, err, &spool, &columns);
    if (status != 0) return status;
  }
  return write_checked(o, argc, argv, err, [&](OutStream& out) {
    std::unique_ptr<Exporter> exporter = Exporter::open(s, table, columns, out, err);
    if (!exporter) {
      report_tool_error(err, kProgram, ToolError::NoCp932);
      return 2;
    }
    if (!exporter->start()) return 1;
    int status = 0;
    if (spool) {
      rows::RecordRow row;
      while (spool->next(&row) && exporter->row(row)) {
      }
      exporter->finish();
      status = exporter->refused() ? 1 : 0;
      if (spool->failed()) {
        report_tool_error(err, kProgram, ToolError::ReadFailed, "$TMPDIR");
        status = 2;
      }
    } else {
      ExportSink sink(exporter.get());
      const rows::SelectionEnd end = rows::select_rows(inputs, charset, err, sink);
      exporter->finish();
      status = selection_status(end, *exporter);
    }
    return status;
  });
}

// --from-csv, --from-tsv.
int run_import(const ConvOptions& o, const Cp932Table& table, CharsetRule& charset, int argc,
               char** argv, OutStream& err) {
  ImportSettings s;
  s.mark = o.selection.syntax.record_mark;
  s.separator = o.selection.syntax.separator;
  s.tsv = o.direction == Direction::FromTsv;
  s.escape = o.rows.escape;
  s.sjis = o.rows.sjis;
  s.no_header = o.rows.no_header;
  s.ignore_extra = o.rows.ignore_extra;
  s.strict = o.strict;
  rows::Template layout;
  if (o.rows.layout != nullptr) {
    if (int status = load_layout(o.rows.layout, s.mark, s.separator, err, &layout); status != 0) {
      return status;
    }
    s.layout = &layout;
  }
  if (!import_comments(o, s.mark, charset, err, &s.comments)) return 1;
  std::unique_ptr<Importer> importer = Importer::open(s, table);
  if (!importer) {
    report_tool_error(err, kProgram, ToolError::NoCp932);
    return 2;
  }
  std::vector<Input> inputs;
  if (!open_inputs(o, argc, argv, err, &inputs)) return 2;
  int status = 0;
  for (Input& input : inputs) {
    bool read_failed = false;
    if (importer->check(input.in, input.name, err, &read_failed)) continue;
    if (read_failed) {
      report_tool_error(err, kProgram, ToolError::ReadFailed, input.name);
      status = 2;
    } else if (status == 0) {
      status = 1;
    }
  }
  if (status != 0) return status;
  auto is_input = [&](const char* path) { return is_an_input(path, inputs); };
  return write_to(o.output, is_input, err, [&](OutStream& out, std::string_view name) {
    if (!importer->write(out)) {
      out.flush();
      report_tool_error(err, kProgram, ToolError::ReadFailed, "$TMPDIR");
      return 2;
    }
    if (!out.close()) {
      report_tool_error(err, kProgram, ToolError::CannotWrite, name);
      return 2;
    }
    return 0;
  });
}

}  // namespace

int run_kivoconv(int argc, char** argv) {
  OutStream err(STDERR_FILENO, false);
  CharsetRule charset = charset_rule_from_environment();
  if (!set_up_tool_errors(err, kProgram, charset)) return 2;
  if (StandardWord word = standard_word(argc, argv); word != StandardWord::None) {
    return answer_standard_word(word, kProgram, print_conv_usage, charset) ? 0 : 2;
  }
  ConvOptions options;
  struct stat in;
  if (fstat(STDIN_FILENO, &in) == 0 && !S_ISCHR(in.st_mode))
    options.selection.flags |= STDIN_REDIRECTED;
  ValueConversion values(charset);
  switch (parse_conv_options(argc, argv, &options, &values)) {
    case ConvParse::Help:
      print_conv_usage(err);
      return 0;
    case ConvParse::Usage:
      print_conv_usage(err);
      return 2;
    case ConvParse::BadValue:
      report_tool_error(err, kProgram, ToolError::CannotConvert, options.bad_value);
      return 2;
    case ConvParse::Run:
      break;
  }
  if (options.direction == Direction::ToCsv || options.direction == Direction::ToTsv ||
      options.direction == Direction::FromCsv || options.direction == Direction::FromTsv) {
    std::unique_ptr<Cp932Table> table = Cp932Table::build();
    if (!table) {
      report_tool_error(err, kProgram, ToolError::NoCp932);
      return 2;
    }
    const bool out = options.direction == Direction::ToCsv || options.direction == Direction::ToTsv;
    return out ? run_export(options, *table, charset, argc, argv, err)
               : run_import(options, *table, charset, argc, argv, err);
  }
  if (options.direction == Direction::ToJsonl) return to_jsonl(options, argc, argv, charset, err);
  if (options.direction == Direction::FromJsonl) return from_jsonl(options, argc, argv, err);
  if (options.direction == Direction::ToSqlite) {
    const int status = run_sqlite_command(options, argc, argv, charset, err);
    if (status >= 0) return status;
    print_conv_usage(err);
    return 2;
  }
  std::unique_ptr<Cp932Table> table = Cp932Table::build();
  std::unique_ptr<TextConverter> converter = options.direction == Direction::ToKivo
                                                 ? TextConverter::open("CP932", "UTF-8")
                                                 : TextConverter::open("UTF-8", "CP932");
  std::unique_ptr<Cp932Trips> trips = Cp932Trips::open();
  if (!table || !converter || !trips) {
    report_tool_error(err, kProgram, ToolError::NoCp932);
    return 2;
  }
  const Recoding r{options, *table, *converter, *trips};
  std::vector<Input> inputs;
  if (!open_inputs(options, argc, argv, err, &inputs)) return 2;
  int status = check_inputs(r, inputs, err);
  if (status != 0) return status;
  return write_output(r, inputs, err);
}

}  // namespace kivo
