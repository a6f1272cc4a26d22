// References to other data files: "$[NAME]" followed by an addressed macro
// takes text from the record with the same record number in file NAME. The
// names are collected from the format once per run and checked at start-up.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "data/byte_stream.h"
#include "data/record_syntax.h"

namespace kivo {

constexpr int kMaxOtherFiles = 10;
constexpr size_t kMaxNameBytes = 32;

using NameBuffer = char[kMaxNameBytes + 1];

// The other data files of a run, kept open for the run.
class OtherFiles {
 public:
  // Collects the names in `format` and checks that every file opens.
  // Returns false after reporting message 2 or 3 to `err` (the run ends with
  // status 1). A name in a Shift-JIS format ends at the first "]" that is
  // not a trail byte; with `names_as_given` (a format typed in UTF-8, whose
  // names are the bytes typed) at the first "]" byte, which no byte of
  // another UTF-8 character is.
  bool collect(const char* format, const RecordSyntax& syntax, OutStream& err,
               bool names_as_given = false);

  // REQUIRES: p points at the byte after "[". Evaluates the reference for
  // the record numbered record_number. Returns the position of the last byte
  // of the reference's addressed macro, or nullptr when the reference fails
  // or the format ends inside it (the record's output then ends).
  const char* eval_reference(const char* p, OutStream& out, uint16_t record_number,
                             int16_t& column);

  // Releases every file (end of the run).
  void close();

  // The upper-cased name of an other data file a read of which failed: its
  // own stream's read, or a range copied from it that `out` could not read.
  // nullptr when none failed.
  const char* failed_read(const OutStream& out) const;
  // Each file that changed since it was opened fails as after a failed
  // read (InStream::check_unchanged), which failed_read then tells.
  void check_unchanged();
  // Whether one of the files is the file with this device and inode.
  bool holds_file(uint64_t device, uint64_t inode) const;

 private:
  // One other data file. The stream stays open for the run, and the start
  // of every record line walked so far is remembered (as many as a data
  // file can have records), so that a reference costs the same whatever its
  // record number: each of those record lines is classified once in the run.
  struct OtherFile {
    NameBuffer name = {};     // upper-cased; shown and compared
    NameBuffer written = {};  // as it first stood in the format; opened
    InStream in;
    int64_t first_record = 0;     // start of the first record line, or the end
    std::vector<int64_t> starts;  // starts[k]: start of record line k
    int64_t resume = 0;           // start of the first line not yet walked
    bool walked_to_end = false;   // all are in `starts`; resume is the end
  };

  OtherFile* find(const char* name);
  bool add_name(const NameBuffer& written, OutStream& err);
  bool collect_format_names(const char* p, OutStream& err);
  bool open_file(OtherFile& f, OutStream& err);
  int64_t record_offset(OtherFile& f, uint16_t n);

  OtherFile files_[kMaxOtherFiles];
  int count_ = 0;
  RecordSyntax syntax_;
  bool names_as_given_ = false;
};

}  // namespace kivo
