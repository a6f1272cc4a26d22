// The records of a run as rows: kivo's selection applied to each input
// exactly as kivo applies it (the same scan, the same steps of the shared
// pipeline, in the same order), and every selected record handed to a sink
// with its identity kept: its number in its file, its record line's line
// number (64-bit, never wrapped) and the name kivo shows for its file.
//
// Inputs are the data files named (opened as kivo opens them, shown
// upper-cased as kivo shows them), or standard input read by kivo's rule
// for it: a pipe is spooled to an unnamed temporary file first and, where
// the character set rule reads a pipe as UTF-8, converted as kivo converts
// it; its record and line numbers are then the spool's, and it is shown as
// the -D name or 標準入力. Every input is read through the data layer, one
// record at a time: no file is held in memory.
//
// An input whose records cannot be split into lines exactly is refused: a
// line end other than CR LF (an LF alone, or a CR before any other byte,
// see data/line_ends.h), or a record mark that ends inside a double-byte
// character or holds a CR or an LF.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "options/options.h"
#include "rows/record_row.h"

namespace kivo {
class CharsetRule;
class OutStream;
}  // namespace kivo

namespace kivo::rows {

// What receives the rows: for each input its header, then each of its
// selected records in output order. A call returns false to stop the
// selection, after it reported why.
class RowSink {
 public:
  virtual bool input(const InputHeader& header) = 0;
  virtual bool record(const RecordRow& row) = 0;

 protected:
  ~RowSink() = default;
};

// What the selection reads.
struct SelectionInputs {
  const Options& options;  // as the command-line reader left them
  // The name given to standard input (-D), as kivo shows it; none: 標準入力.
  const std::optional<std::string>& stdin_name;
  std::vector<const char*> files;  // empty: standard input
  std::string_view program;        // names the messages
};

enum class SelectionEnd {
  Done,     // every input was read and handed on
  Stopped,  // the sink said stop
  Refused,  // an input cannot be turned into rows (reported): status 1
  Failed,   // an input could not be opened or read (reported): status 2
};

// Runs the selection over the inputs. Messages go to `err`. Stops at the
// first input that is refused or fails.
SelectionEnd select_rows(const SelectionInputs& inputs, CharsetRule& charset, OutStream& err,
                         RowSink& sink);

// Does kivo's reading of records split them into lines exactly with this
// record mark? Not when the mark ends inside a double-byte character (its
// last byte a lead byte that the mark's own reading leaves open) or holds a
// CR or an LF.
bool mark_splits_lines(std::string_view mark);

}  // namespace kivo::rows
