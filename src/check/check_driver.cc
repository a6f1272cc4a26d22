/*
 * Turns the command line into a run: option words are parsed, the character table and its
 * conversions are obtained, and then each input goes through either the tag-file check or the
 * data-file check. Inputs are handled one at a time in command-line order, with standard input
 * standing in when no file is named. A CheckRun carries the streams, the growing totals and the
 * status from one input to the next, so an unreadable input does not stop those after it. An
 * input's findings are written only after its check has succeeded.
 */
#include "check/check_driver.h"

#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <string_view>

#include "check/check_options.h"
#include "check/data_check.h"
#include "check/findings.h"
#include "check/tag_check.h"
#include "data/byte_stream.h"
#include "data/file_open.h"
#include "edge/charset.h"
#include "edge/standard_words.h"
#include "edge/tool_messages.h"
#include "text/cp932_table.h"
#include "text/cp932_trip.h"

namespace kivo {

namespace {

constexpr std::string_view kProgram = "kivocheck";

// clang-format off
constexpr const char* kUsage[] = {
    "\x8Eg\x97p\x95\xFB\x96@: kivocheck [<\x83I\x83v\x83V\x83\x87\x83\x93> \x81" "c] [<\x83t\x83@\x83" "C\x83\x8B\x96\xBC> \x81" "c]\n",  // usage
    " kivo \x82\xAA\x83t\x83@\x83" "C\x83\x8B\x82\xF0\x82\xC7\x82\xA4\x93\xC7\x82\xDE\x82\xA9\x82\xF0\x92\xB2\x82\xD7\x81" "A\x88\xD3\x8AO\x82\xC8\x93_\x82\xF0 1 \x8Ds\x82\xC9 1 \x82\xC2\x82\xB8\x82\xC2\x8F\x91\x82\xAB\x82\xDC\x82\xB7\n",  // what it does
    " <\x83I\x83v\x83V\x83\x87\x83\x93>\n",  // options
    " -@ <s>, -@L\t\x83\x8C\x83R\x81[\x83h\x83}\x81[\x83N (kivo \x82\xC6\x93\xAF\x82\xB6)\n",  // record mark
    " -, <c>, -,I\t\x8B\xE6\x90\xD8\x82\xE8\x95\xB6\x8E\x9A (kivo \x82\xC6\x93\xAF\x82\xB6)\n",  // separator
    " -a<l><f> [<s1> [<s2>]]\n",
    "\t\t\x83L\x81[\x82\xCC\x83" "A\x83h\x83\x8C\x83X (kivo \x82\xC6\x93\xAF\x82\xB6; \x83L\x81[\x82\xF0\x92\xB2\x82\xD7\x82\xE9)\n",  // key address
    " -T\t\t\x83^\x83O\x83t\x83@\x83" "C\x83\x8B\x82\xC6\x82\xB5\x82\xC4\x92\xB2\x82\xD7\x82\xE9\n",  // tag files
    " --format=json\t\x8Ew\x93" "E\x82\xF0 JSON Lines (1 \x8Ds\x82\xC9 1 \x82\xC2) \x82\xC5\x8F\x91\x82\xAD\n",  // findings as JSON Lines
    " -h\t\t\x82\xB1\x82\xCC\x83\x81\x83" "b\x83Z\x81[\x83W\n",  // this message
};
// clang-format on

void print_check_usage(OutStream& err) {
  for (const char* line : kUsage) err.write(line);
  err.flush();
}

// The run: what is shared by the checks of all inputs.
struct CheckRun {
  // check_inputs fills these members by position, so a new or moved one must be matched in its
  // braces. The references are valid only until check_inputs returns.
  const CheckOptions& options;
  const Cp932Table& table;
  Cp932Trips& trips;
  OutStream& out;
  OutStream& err;
  Totals totals;
  int status = 0;
};

void check_input(CheckRun& run, InStream& in, std::string_view name) {
  FileFindings findings;
  std::string failed_name;  // a data file named by the tag file
  bool read = run.options.tag_files ? check_tag_file(in, run.options, &findings, &failed_name)
                                    : check_data_file(in, run.options, run.table, run.trips, &findings);
  if (!read) {
    // What was found in this input so far is dropped. The flush puts out the findings of earlier
    // inputs before the message, which keeps the order when both streams lead to the same place.
    run.out.flush();
    report_tool_error(run.err, kProgram, ToolError::ReadFailed,
                      failed_name.empty() ? name : std::string_view(failed_name));
    run.status = 2;
    return;
  }
  findings.write(run.out, name, &run.totals, run.options.json);
}

void check_standard_input(CheckRun& run) {
  struct stat st;
  // A terminal is a character device, and so is /dev/null, so both are turned down. When fstat
  // itself fails, the decision is left to seekable_standard_input.
  if (fstat(STDIN_FILENO, &st) == 0 && S_ISCHR(st.st_mode)) {
    report_tool_error(run.err, kProgram, ToolError::BadStdin);
    run.status = 2;
    return;
  }
  int64_t start = 0;
  bool owned = false;
  int fd = seekable_standard_input(&start, &owned);
  if (fd < 0) {
    report_tool_error(run.err, kProgram, ToolError::ReadFailed, kStdinName);
    run.status = 2;
    return;
  }
  InStream in(fd, start, owned);
  check_input(run, in, kStdinName);
}

int check_inputs(const CheckOptions& options, int argc, char** argv, OutStream& err,
                 CharsetRule& charset) {
  std::unique_ptr<Cp932Table> table = Cp932Table::build();
  std::unique_ptr<Cp932Trips> trips = Cp932Trips::open();
  if (!table || !trips) {
    report_tool_error(err, kProgram, ToolError::NoCp932);
    return 2;
  }
  OutStream out(STDOUT_FILENO, false);
  set_up_display(out, STDOUT_FILENO, charset);
  CheckRun run{options, *table, *trips, out, err, {}, 0};
  if (options.first_file >= argc) check_standard_input(run);
  for (int i = options.first_file; i < argc; ++i) {
    InStream in = open_data_file(argv[i]);
    if (!in.is_open()) {
      out.flush();
      report_tool_error(err, kProgram, ToolError::CannotOpen, argv[i]);
      run.status = 2;
      continue;
    }
    check_input(run, in, argv[i]);
  }
  // Text output gets totals only when there is something to count, JSON output even when there is
  // nothing.
  if (run.totals.any() || options.json) write_totals(out, run.totals, options.json);
  // Closing comes before the status is decided, because a failed close makes the result 2 even
  // when nothing was found.
  if (!out.close()) return 2;
  // An unreadable input outranks findings: one missing file and three warnings elsewhere give 2,
  // not 1.
  if (run.status != 0) return run.status;
  return run.totals.errors + run.totals.warnings > 0 ? 1 : 0;
}

}  // namespace

int run_kivocheck(int argc, char** argv) {
  OutStream err(STDERR_FILENO, false);
  CharsetRule charset = charset_rule_from_environment();
  if (!set_up_tool_errors(err, kProgram, charset)) return 2;
  // Standard words are answered before any option is parsed; the result is 2 when the answer
  // fails.
  if (StandardWord word = standard_word(argc, argv); word != StandardWord::None) {
    return answer_standard_word(word, kProgram, print_check_usage, charset) ? 0 : 2;
  }
  // Must outlive options, whose converted text values are kept here while check_inputs uses them.
  ValueConversion values(charset);
  CheckOptions options;
  switch (parse_check_options(argc, argv, values, &options)) {
    case CheckParse::Help:
      print_check_usage(err);
      return 0;
    case CheckParse::Usage:
      print_check_usage(err);
      return 2;
    case CheckParse::NotTaken:
      report_option_not_taken(err, kProgram, option_entry(options.refused).spelling,
                              options.refused_word);
      return 2;
    case CheckParse::BadValue:
      report_tool_error(err, kProgram, ToolError::CannotConvert, options.bad_value);
      return 2;
    case CheckParse::Run:
      break;
  }
  return check_inputs(options, argc, argv, err, charset);
}

}  // namespace kivo
