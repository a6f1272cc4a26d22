// The replacement of the first data file under -o. The output is collected
// in "KIVO.$$$" in the current folder and then renamed over the data file in
// one step, so that the data file is at every moment wholly old or wholly
// new. One run at a time: KIVO.$$$ and the existing data file are held under
// flock while the run uses them, and the data file is read through the
// descriptor that holds its lock. A data file that did not exist is put in
// place without replacing whatever appeared under its name meanwhile. A
// signal that ends the run removes the run's own temporary files first.
//
// The steps that do not depend on KIVO.$$$ are free functions, for any
// program that replaces a file through a temporary one.
#pragma once

#include <signal.h>
#include <sys/stat.h>

#include <string>

namespace kivo {

// At start-up: every closed descriptor among 0, 1 and 2 is taken by
// /dev/null (read-only), so that no file opened later becomes a standard
// stream; SIGXFSZ is ignored, so a file size limit is a failed write.
void prepare_process();

// Gives the file open as `fd` the owner, group and permission bits (0777
// part) of `old`, as far as the process may: owner and group; else the group
// alone; else the process's own group, and then without the group bits, so
// that no group gains access it did not have. False when the bits could not
// be set.
bool give_owner_and_mode(int fd, const struct stat& old);

// A new file's permission bits: 0666 less the umask. False when they could
// not be set.
bool give_new_file_mode(int fd);

// Puts the file `from` under the name `to`, which must not exist, without
// ever replacing a file that stands there: renameat2 with RENAME_NOREPLACE;
// where the file system refuses it, link then unlink; where that is refused
// too, a rename right after checking that `to` is still absent (a small
// window remains there). Returns 0, or the errno of the failure: EEXIST when
// a file stands under `to`.
int place_new_file(const char* from, const char* to);

// The folder that holds `path`, as a name to open ("." for the current one).
std::string folder_of(const std::string& path);

// fsync of the folder that holds `path` and, when it is another one, of the
// current folder.
void sync_folders(const std::string& path);

// A temporary file beside `path` (in the same folder), for a copy that
// must then take path's place: unnamed (O_TMPFILE) where the file system
// allows, so that a process killed before it is named leaves nothing, else
// under a unique name ".KIVO.XXXXXX" written into `name` (size `size`) and
// reported by *named. Returns the descriptor (read-write), or -1.
int open_temp_beside(const std::string& path, char* name, size_t size, bool* named);

// Gives the unnamed temporary file open as `fd` the name `name`. Returns 0,
// or the errno of the failure (EEXIST: the name is taken).
int name_unnamed_file(int fd, const char* name);

// Writes a unique name ".KIVO.XXXXXX" in the folder of `path` into `name`.
// False when it does not fit in `size` bytes.
bool unique_name_beside(const std::string& path, char* name, size_t size);

// Gives the unnamed temporary file open as `fd` a unique name beside `path`
// (written into `name`, size `size`). False when none could be given.
bool name_temp_beside(int fd, const std::string& path, char* name, size_t size);

// Takes the exclusive lock on the file open as `fd` without waiting, as -o
// does. False only when another open file holds it; where locks are not
// supported it answers true.
bool lock_file(int fd);

// Puts the complete file open as `fd`, made by open_temp_beside (`name`
// holding its name when `named`), in place of the existing file `path` in
// one step: an unnamed file is first named beside it (name_temp_beside),
// then renamed over `path`, and the folders are fsync'd. The caller has
// given it its owner and mode and fsync'd it. False when that cannot be
// done: `path` is untouched and the temporary file is gone.
bool replace_by_temp(int fd, bool named, char* name, size_t size, const std::string& path);

class Replacement {
 public:
  static constexpr const char* kTempName = "KIVO.$$$";

  Replacement() = default;
  // Closes what is still open; a KIVO.$$$ still on disk stays there.
  ~Replacement();
  Replacement(const Replacement&) = delete;
  Replacement& operator=(const Replacement&) = delete;

  // Makes KIVO.$$$ afresh (never through a link) and locks it. False when
  // it cannot be made or another live run holds it.
  bool create_temp();
  int temp_fd() const { return temp_fd_; }

  // Opens the first data file once (links followed), and when it is a
  // regular file this run can read, locks that descriptor and checks that
  // the name still refers to it. False when another run holds it or the
  // name no longer refers to the file locked (then KIVO.$$$ has already been
  // removed and nothing is touched).
  bool hold_target(const std::string& path);
  // A new descriptor of the locked data file to read its records from, or
  // -1 when none is held (the file did not exist or is no readable regular
  // file: the caller opens it as any other file and meets the failure).
  int read_target() const;

  // True iff the first data file did not exist: the run creates it.
  bool creates_target() const { return target_ == Target::Missing; }

  // No input had a record, or an input could not be read: the data file
  // stays, KIVO.$$$ goes.
  void discard();
  // The output is complete but must not replace the data file (an input
  // was skipped): the data file stays, KIVO.$$$ keeps the output, mode 0600.
  void keep() { keep_temp(); }

  // Puts the complete output (already flushed into KIVO.$$$) in place of
  // the data file. False when that cannot be done: the data file (or a file
  // that appeared under its name) is then untouched and KIVO.$$$ keeps the
  // output, with mode 0600.
  bool commit();

 private:
  enum class Target { Missing, Regular, Unusable };

  bool give_mode(int fd) const;
  bool copy_across();
  bool put_across_in_place(int fd, bool named);
  void keep_temp();
  void remove_temp();

  int temp_fd_ = -1;
  int target_fd_ = -1;  // holds the lock on the existing data file
  Target target_ = Target::Missing;
  struct stat target_stat_ = {};
  std::string path_;
  struct sigaction saved_[4] = {};
  bool handlers_set_ = false;
};

}  // namespace kivo
