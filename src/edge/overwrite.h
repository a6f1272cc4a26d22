// The replacement of the first data file under -o. The output is collected
// in "KIVO.$$$" in the current folder and then put in place of the data
// file in one step, so that the data file is at every moment wholly old or
// wholly new. One run at a time: KIVO.$$$ and the existing data file are
// held under flock while the run uses them, and the data file is read
// through the descriptor that holds its lock. At the commit the output is
// linked by its descriptor under a unique name beside the data file and
// exchanged with the data file's name, which must still lead to the file
// read, unchanged since its open; the entry exchanged out must be that
// file, else the exchange is undone. A data file that did not exist is put
// in place without replacing whatever appeared under its name meanwhile. A
// signal that ends the run removes the run's own temporary files first,
// and waits while the commit runs.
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

// Writes a unique name ".KIVO.XXXXXX" in the folder of `path` into `name`
// (the X are capital letters and digits, so that a message, which shows
// names upper-cased, shows it as it stands). False when it does not fit in
// `size` bytes.
bool unique_name_beside(const std::string& path, char* name, size_t size);

// Gives the temporary file open as `fd` (unnamed, or named elsewhere: then
// a second name) a unique name beside `path` (written into `name`, size
// `size`). Returns 0, or the errno of the failure (EXDEV: another file
// system).
int name_temp_beside(int fd, const std::string& path, char* name, size_t size);

// Takes the exclusive lock on the file open as `fd` without waiting, as -o
// does. False only when another open file holds it; where locks are not
// supported it answers true.
bool lock_file(int fd);

// What the name that a replacement takes must still stand for: the entry
// that the replacement removes and the file it led to, as fstat and lstat
// found them when the file was opened (device, inode, size, modification
// and change time). Without `exists` the name stood for nothing.
struct Expected {
  bool exists = false;
  struct stat entry = {};  // the name itself (a symbolic link stays one)
  struct stat file = {};   // what it led to: the file read
};

// Takes what `path` stands for now into `*was`: `file` from fstat of `fd`,
// `entry` from lstat of `path` when that is a symbolic link (else `file`).
// False when `path` does not lead to the file open as `fd`.
bool take_expected(const std::string& path, int fd, Expected* was);

// The same for a file not opened: `entry` from lstat, `file` from stat
// (a symbolic link that leads nowhere: `file` is the link too). False, and
// `exists` false, when no entry stands under `path`.
bool expect_name(const std::string& path, Expected* was);

// How a replacement ended.
enum class Placed {
  Done,       // the new file stands under the name
  Refused,    // nothing was replaced; nothing is left beside the name
  Elsewhere,  // saves by other programs raced it: the unique name holds one of them
};

// Puts the complete file open as `fd`, named `name` (a unique name beside
// `path`), in place of `path`, which must stand for `was` right before the
// replacement: exchanged with it (renameat2 RENAME_EXCHANGE), the entry
// exchanged out checked to be `was` and then removed, else exchanged back
// and `name` removed. Where the file system has no exchange, a rename right
// after the check (a save in between is lost: the one window left). The
// caller holds the signals back. Elsewhere: `name` now holds a file saved
// by another program and stays.
Placed swap_into_place(int fd, const char* name, const std::string& path, const Expected& was);

// Puts the complete file open as `fd`, made by open_temp_beside (`name`
// holding its name when `named`), in place of `path` in one step: an
// unnamed file is first named beside it (name_temp_beside), then exchanged
// with `path`, which must still stand for `was` (swap_into_place); a file
// that stood for nothing (`was.exists` false) is put there without
// replacing anything that appeared. The folders are fsync'd. The caller has
// given it its owner and mode and fsync'd it. Otherwise nothing is
// replaced and the temporary file is gone, or (Elsewhere) `name` holds a
// version saved by another program.
Placed replace_by_temp(int fd, bool named, char* name, size_t size, const std::string& path,
                       const Expected& was);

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

  enum class Hold {
    Held,     // locked, or nothing to lock (the caller meets what is there)
    Refused,  // another run holds it, or the name turned to another file
    OwnTemp,  // the name leads to this run's own KIVO.$$$
  };
  // Opens the first data file once (links followed), and when it is a
  // regular file this run can read, locks that descriptor and checks that
  // the name still refers to it. Unless Held, KIVO.$$$ has already been
  // removed and nothing is touched.
  Hold hold_target(const std::string& path);
  // A new descriptor of the locked data file to read its records from, or
  // -1 when none is held (the file did not exist or is no readable regular
  // file: the caller opens it as any other file and meets the failure).
  int read_target() const;

  // True iff the first data file did not exist: the run creates it.
  bool creates_target() const { return target_ == Target::Missing; }

  // Whether the file open as `fd` is this run's own KIVO.$$$ (an input that
  // is must never be read: it is the run's output).
  bool is_own_temp(int fd) const;

  // No input had a record, or an input could not be read: the data file
  // stays, KIVO.$$$ goes (when the name still leads to the run's own file).
  void discard();
  // The output is complete but must not replace the data file (an input
  // was skipped): the data file stays, KIVO.$$$ keeps the output, mode 0600.
  void keep() { keep_temp(); }

  // Puts the complete output (already flushed into KIVO.$$$) in place of
  // the data file. False when that cannot be done: the data file (or a file
  // that appeared under its name) is then untouched and KIVO.$$$ keeps the
  // output, with mode 0600; when KIVO.$$$ is no longer the run's own file,
  // that file is left alone. displaced() then tells whether a version saved
  // by another program now stands under a unique name beside the data file.
  bool commit();
  // That unique name, or null.
  const char* displaced() const { return displaced_ ? displaced_name_ : nullptr; }

 private:
  enum class Target { Missing, Regular, Unusable };

  enum class Step { Done, Refused, Across };

  bool give_mode(int fd) const;
  bool may_replace() const;
  Step commit_here();
  bool copy_across();
  bool ended(Placed placed, const char* name);
  void keep_temp();
  void remove_temp();

  int temp_fd_ = -1;
  int target_fd_ = -1;  // holds the lock on the existing data file
  Target target_ = Target::Missing;
  struct stat target_stat_ = {};  // fstat at the open
  Expected expected_;             // what the name must stand for at the commit
  char unique_[4096] = {};
  char displaced_name_[4096] = {};
  bool displaced_ = false;
  bool links_refused_ = false;  // the data file's file system makes no hard links
  std::string path_;
  struct sigaction saved_[4] = {};
  bool handlers_set_ = false;
};

}  // namespace kivo
