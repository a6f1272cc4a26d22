#include "rows/selection.h"

#include <sys/stat.h>
#include <unistd.h>

#include <memory>

#include "data/byte_stream.h"
#include "data/file_open.h"
#include "data/line_ends.h"
#include "data/line_reading.h"
#include "data/record_table.h"
#include "data/spool_conversion.h"
#include "edge/charset.h"
#include "edge/tool_messages.h"
#include "pipeline/pipeline.h"
#include "rows/row_messages.h"
#include "text/names.h"
#include "text/sjis.h"

namespace kivo::rows {

namespace {

// The walk over the inputs: what one input needs, kept from one input to the
// next so that its room is allocated once.
class Walk {
 public:
  Walk(const SelectionInputs& inputs, OutStream& err, RowSink& sink)
      : options_(inputs.options), program_(inputs.program), err_(err), sink_(sink) {}

  // One open input, read from `start`, shown as `name`.
  SelectionEnd input(InStream& in, int64_t start, const std::string& name);

  SelectionEnd fail(ToolError error, std::string_view name) {
    report_tool_error(err_, program_, error, name);
    return SelectionEnd::Failed;
  }

 private:
  SelectionEnd number_lines(InStream& in, int64_t start, const std::string& name, int n);
  void read_comments(InStream& in, int64_t start);
  void read_record(InStream& in, int64_t from, int64_t to);

  const Options& options_;
  std::string_view program_;
  OutStream& err_;
  RowSink& sink_;
  std::unique_ptr<RecordTable> table_;
  std::vector<int64_t> offsets_;  // of each record line, by record number
  std::vector<uint64_t> lines_;   // the line number of each record line, by record number
  int64_t end_ = 0;               // the end of the input
  InputHeader header_;
  RecordRow row_;
};

SelectionEnd Walk::input(InStream& in, int64_t start, const std::string& name) {
  if (!table_) table_ = RecordTable::allocate();
  if (!table_) {
    report_row_error(err_, program_, RowError::NoMemory);
    return SelectionEnd::Failed;
  }
  int n = 0;
  bool searched = false;
  const bool fits = scan_selecting(options_, in, *table_, &n, &searched);
  if (in.failed()) return fail(ToolError::ReadFailed, name);
  if (!fits) {
    report_row_error(err_, program_, RowError::TooManyRecords, name);
    return SelectionEnd::Refused;
  }
  end_ = in.tell();
  const SelectionEnd numbering = number_lines(in, start, name, n);
  if (numbering != SelectionEnd::Done) return numbering;
  if (n > 0) apply_selection(options_, in, *table_, n, searched);
  if (in.failed()) return fail(ToolError::ReadFailed, name);
  header_.file = name;
  header_.mark.assign(options_.syntax.record_mark);
  header_.separator = options_.syntax.separator;
  header_.comments.clear();
  if (options_.has(COMMENTS)) read_comments(in, start);
  if (in.failed()) return fail(ToolError::ReadFailed, name);
  if (!sink_.input(header_)) return SelectionEnd::Stopped;
  row_.file = name;
  const int64_t mark = static_cast<int64_t>(options_.syntax.record_mark.size());
  for (int i = 0; i < n; ++i) {
    const RecordSlot& slot = table_->slot(i);
    if (!(slot.flags & SELECTED)) continue;
    const int r = slot.record_number;
    read_record(in, offsets_[r] + mark, r + 1 < n ? offsets_[r + 1] : end_);
    if (in.failed()) return fail(ToolError::ReadFailed, name);
    row_.record = slot.record_number;
    row_.line = lines_[r];
    if (!sink_.record(row_)) return SelectionEnd::Stopped;
  }
  return SelectionEnd::Done;
}

// The line numbers of the record lines, unwrapped, from the check of the
// line ends that refuses the input when they are not all CR LF.
SelectionEnd Walk::number_lines(InStream& in, int64_t start, const std::string& name, int n) {
  offsets_.resize(static_cast<size_t>(n));
  lines_.resize(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) offsets_[table_->slot(i).record_number] = table_->slot(i).offset;
  in.seek(start);
  const StrayLineEnd stray = check_line_ends(in, offsets_, lines_);
  if (in.failed()) return fail(ToolError::ReadFailed, name);
  if (!stray.found) return SelectionEnd::Done;
  report_stray_line_end(err_, name, stray.line, stray.offset - stray.line_start + 1,
                        stray.bare_lf);
  return SelectionEnd::Refused;
}

// The lines before the first record line (every line of a file without
// records).
void Walk::read_comments(InStream& in, int64_t start) {
  in.seek(start);
  int64_t after = 0;
  for (;;) {
    const int64_t line = in.tell();
    if (classify_line(in, options_.syntax.record_mark, &after) != LineKind::Plain) return;
    in.seek(line);
    header_.comments.emplace_back();
    read_line_text(in, &header_.comments.back());
  }
}

// The lines of the record text from `from` (line 1 after the mark) up to
// `to`, into the row.
void Walk::read_record(InStream& in, int64_t from, int64_t to) {
  in.seek(from);
  size_t k = 0;
  do {
    if (k == row_.lines.size()) row_.lines.emplace_back();
    row_.lines[k].clear();
    read_line_text(in, &row_.lines[k]);
    ++k;
  } while (in.tell() < to && !in.failed());
  row_.lines.resize(k);
}

// Standard input by kivo's rule: a pipe spooled, and read as UTF-8 where the
// character set rule says a pipe speaks it.
SelectionEnd standard_input(Walk& walk, const SelectionInputs& inputs, CharsetRule& charset,
                            OutStream& err) {
  const std::string name = inputs.stdin_name ? *inputs.stdin_name : std::string(kStdinName);
  struct stat st;
  if (fstat(STDIN_FILENO, &st) == 0 && S_ISCHR(st.st_mode)) {
    report_tool_error(err, inputs.program, ToolError::BadStdin);
    return SelectionEnd::Failed;
  }
  const StreamKind kind = stream_kind(STDIN_FILENO);
  int64_t start = 0;
  bool owned = false;
  int fd = seekable_standard_input(&start, &owned);
  if (fd < 0) return walk.fail(ToolError::ReadFailed, name);
  if (owned && charset.converts_spool(kind)) {
    const SpoolConversion c = convert_spool(fd, SpoolText::Characters);
    if (c.outcome == SpoolOutcome::Converted) {
      ::close(fd);
      fd = c.fd;
    } else if (c.outcome == SpoolOutcome::NoForm || c.outcome == SpoolOutcome::NotUtf8) {
      ::close(fd);
      report_spool_refused(err, name, c.line, c.outcome == SpoolOutcome::NotUtf8);
      return SelectionEnd::Refused;
    } else if (c.outcome != SpoolOutcome::AsItIs) {
      ::close(fd);
      return walk.fail(ToolError::ReadFailed, name);
    }
  }
  InStream in(fd, start, owned);
  return walk.input(in, start, name);
}

}  // namespace

bool mark_splits_lines(std::string_view mark) {
  for (size_t i = 0; i < mark.size(); ++i) {
    const uint8_t b = static_cast<uint8_t>(mark[i]);
    if (b == '\r' || b == '\n') return false;
    if (is_lead(b)) {
      if (i + 1 == mark.size()) return false;
      ++i;
      if (mark[i] == '\r' || mark[i] == '\n') return false;
    }
  }
  return true;
}

SelectionEnd select_rows(const SelectionInputs& inputs, CharsetRule& charset, OutStream& err,
                         RowSink& sink) {
  if (!mark_splits_lines(inputs.options.syntax.record_mark)) {
    report_row_error(err, inputs.program, RowError::BadMark, inputs.options.syntax.record_mark);
    return SelectionEnd::Refused;
  }
  Walk walk(inputs, err, sink);
  if (inputs.files.empty()) return standard_input(walk, inputs, charset, err);
  for (const char* file : inputs.files) {
    InStream in = open_data_file(file);
    if (!in.is_open()) return walk.fail(ToolError::CannotOpen, file);
    const SelectionEnd end = walk.input(in, 0, upper_cased_name(file));
    if (end != SelectionEnd::Done) return end;
  }
  return SelectionEnd::Done;
}

}  // namespace kivo::rows
