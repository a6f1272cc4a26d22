// The state of one run: the options as parsed, what the run changes as it
// goes, the output format and the other data files it keeps, and the stream
// its messages go to. The driver owns it and hands it down by reference;
// nothing of a run is kept anywhere else.
#pragma once

#include <cstdint>

#include "options/options.h"
#include "data/byte_stream.h"
#include "output/format_file.h"
#include "output/other_files.h"

namespace kivo {

// Bits of RunState::flags, the run's own flags (not options).
// HEAD_PENDING: the head pass (-c, -i) has not been written yet.
constexpr uint16_t HEAD_PENDING = 0x0001;

struct RunState {
  RunState(const Options& parsed, OutStream& error_stream)
      : options(parsed), errors(error_stream) {}
  RunState(const RunState&) = delete;
  RunState& operator=(const RunState&) = delete;

  const Options& options;  // read-only once the command line is read
  OutStream& errors;       // standard error, where every message goes
  uint16_t flags = HEAD_PENDING;
  // Some input of the run had a record, so a record pipeline ran. Only a run
  // where none did leaves the first data file of -o as it was.
  bool had_records = false;
  uint16_t output_count = 0;  // records written so far, over every input
  // A read of some file failed and message 2 named it: the run ends with
  // status 1 (under -o the first data file stays as it was).
  bool read_failed = false;
  // An input file or a data file named by a tag file could not be opened:
  // message 2 named it and the run went on without it. The run ends with
  // status 1, and under -o replaces nothing.
  bool skipped_input = false;
  // Under -o in data mode: an input with records whose line ends are not
  // all CR LF is refused (record texts could not be told apart in it).
  bool strict_line_ends = false;
  // Such an input was refused and a message named it: the run ends with
  // status 1 and the first data file stays as it was.
  bool refused_line_ends = false;
  FormatFile format_file;
  OtherFiles other_files;

  bool has(uint16_t flag) const { return (flags & flag) != 0; }
  // The output format in force.
  const char* format() const { return format_in_force(options.format, format_file); }
};

}  // namespace kivo
