#include "edge/overwrite.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/random.h>
#include <time.h>
#include <unistd.h>

#include <memory>

#include "data/byte_stream.h"
#include "edge/fault_point.h"

namespace kivo {

namespace {

constexpr int kAttempts = 20;  // races with other runs lost in a row
constexpr sig_atomic_t kOwnTemp = 1;
constexpr sig_atomic_t kOwnAcross = 2;
// The signals that end a run the usual way; each removes the run's own
// temporary files first. SIGPIPE among them: a closed standard output must
// not leave a partial KIVO.$$$ (standard error raises none).
constexpr int kCleanupSignals[4] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

// The one state that the signal handler reads: which of the run's own
// temporary files exist under their names right now, and their
// descriptors, by which the handler checks that a name still leads to the
// run's own file before it removes it.
volatile sig_atomic_t g_owned = 0;
volatile sig_atomic_t g_temp_fd = -1;
volatile sig_atomic_t g_across_fd = -1;
char g_across_name[4096];

bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// True iff `name` (not followed when it is a link) is the file open as fd.
// Only lstat and fstat: the signal handler uses it.
bool names_file(const char* name, int fd) {
  struct stat by_name, by_fd;
  return lstat(name, &by_name) == 0 && fstat(fd, &by_fd) == 0 && same_file(by_name, by_fd);
}

// Removes `name` only when it leads to the file open as `fd`.
void remove_own(const char* name, int fd) {
  if (names_file(name, fd)) unlink(name);
}

extern "C" void remove_own_files(int sig) {
  if (g_owned & kOwnTemp) remove_own(Replacement::kTempName, g_temp_fd);
  if (g_owned & kOwnAcross) remove_own(g_across_name, g_across_fd);
  g_owned = 0;
  // SA_RESETHAND put the default action back and SA_NODEFER left the signal
  // unblocked: this ends the process by the same signal.
  raise(sig);
}

// Holds the cleanup signals back while a name changes hands, so that the
// handler never removes a name that is no longer the run's own and never
// misses one that just became its own.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : kCleanupSignals) sigaddset(&set, sig);
    sigprocmask(SIG_BLOCK, &set, &old_);
  }
  ~SignalsHeld() { sigprocmask(SIG_SETMASK, &old_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t old_;
};

// Takes the exclusive lock without waiting. False only when another open
// file holds it; where locks are not supported the run goes on unlocked.
bool lock(int fd) { return flock(fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK; }

// A KIVO.$$$ that is there already: false when it is no regular file or a
// live run holds it; otherwise it was left by a dead run and is removed.
bool remove_stale_temp() {
  struct stat st;
  if (lstat(Replacement::kTempName, &st) != 0) return errno == ENOENT;
  if (!S_ISREG(st.st_mode)) return false;
  int fd = open(Replacement::kTempName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT;
  bool ok = lock(fd);
  if (ok && names_file(Replacement::kTempName, fd)) {
    ok = unlink(Replacement::kTempName) == 0 || errno == ENOENT;
  }
  close(fd);
  return ok;
}

// The whole content of the file open as `from`, written to `to`. A failed
// read fails the copy.
bool copy_file_content(int from, int to) {
  std::unique_ptr<char[]> buf(new char[InStream::kBufferSize]);
  for (int64_t at = 0;;) {
    ssize_t n = read_retrying(from, buf.get(), InStream::kBufferSize, at);
    if (n < 0) return false;
    if (n == 0) return true;
    if (!write_all(to, buf.get(), static_cast<size_t>(n))) return false;
    at += n;
  }
}

void sync_folder(const std::string& folder) {
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);  // some file systems refuse it for folders: nothing to do then
  close(fd);
}

// Refusals that mean "this file system cannot do that", not "no".
bool not_supported(int error) {
  return error == EINVAL || error == ENOSYS || error == ENOTSUP || error == EOPNOTSUPP ||
         error == EPERM;
}

// The refusals of an exchange that mean the file system has none; any other
// refusal of it is a "no".
bool exchange_unsupported(int error) {
  return error == ENOSYS || error == EINVAL || error == EOPNOTSUPP;
}

// The refusals of a link by descriptor after which the output still gets a
// file of its own beside the data file, by a copy: another file system
// (EXDEV), one without hard links (FAT refuses every link), or no /proc and
// no privilege to link by descriptor (ENOENT).
bool link_needs_copy(int error) {
  return error == EXDEV || error == EPERM || error == EOPNOTSUPP || error == ENOSYS ||
         error == ENOENT;
}

bool same_times(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// The same file, and unchanged: size, modification and change time.
bool same_state(const struct stat& a, const struct stat& b) {
  return same_file(a, b) && a.st_size == b.st_size && same_times(a.st_mtim, b.st_mtim) &&
         same_times(a.st_ctim, b.st_ctim);
}

// `path` stands for `was` right now: the entry, and through a symbolic link
// the file it led to, unchanged since the open.
bool still_as_opened(const std::string& path, const Expected& was) {
  struct stat now;
  if (lstat(path.c_str(), &now) != 0 || !same_state(now, was.entry)) return false;
  // Not a link, or a link that led nowhere: the entry is all there is.
  if (!S_ISLNK(was.entry.st_mode) || same_file(was.file, was.entry)) return true;
  return stat(path.c_str(), &now) == 0 && same_state(now, was.file);
}

}  // namespace

void prepare_process() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    int null = open("/dev/null", O_RDONLY);  // the lowest free number: fd itself
    if (null >= 0 && null != fd) {
      dup2(null, fd);
      close(null);
    }
  }
  signal(SIGXFSZ, SIG_IGN);
}

bool give_owner_and_mode(int fd, const struct stat& old) {
  mode_t mode = old.st_mode & 0777;
  if (fchown(fd, old.st_uid, old.st_gid) != 0 &&
      fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
    mode &= ~static_cast<mode_t>(070);  // the runner's group must not gain the old group's access
  }
  return fchmod(fd, mode) == 0;
}

bool give_new_file_mode(int fd) {
  mode_t mask = umask(0);
  umask(mask);
  return fchmod(fd, 0666 & ~mask) == 0;
}

int place_new_file(const char* from, const char* to) {
  if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
  if (!not_supported(errno)) return errno;
  if (link(from, to) == 0) {
    unlink(from);
    return 0;
  }
  if (!not_supported(errno)) return errno;
  struct stat st;
  if (lstat(to, &st) == 0) return EEXIST;
  if (errno != ENOENT) return errno;
  return rename(from, to) == 0 ? 0 : errno;
}

std::string folder_of(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
}

void sync_folders(const std::string& path) {
  std::string folder = folder_of(path);
  sync_folder(folder);
  struct stat a, b;
  if (stat(folder.c_str(), &a) == 0 && stat(".", &b) == 0 && !same_file(a, b)) sync_folder(".");
}

namespace {

// ".KIVO." in the folder of `path`, then `suffix`; false when that does not
// fit in `size` bytes.
bool name_beside(const std::string& path, const std::string& suffix, char* name, size_t size) {
  size_t slash = path.rfind('/');
  std::string s = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  s.append(".KIVO.").append(suffix);
  if (s.size() >= size) return false;
  memcpy(name, s.c_str(), s.size() + 1);
  return true;
}

// A new temporary file beside `path` under a unique name ".KIVO.XXXXXX" of
// capital letters and digits (a message shows it as it stands), written
// into `name`, mode 0600. Returns the descriptor (read-write), or -1.
int open_named_temp_beside(const std::string& path, char* name, size_t size) {
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    if (!unique_name_beside(path, name, size)) return -1;
    int fd = open(name, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

}  // namespace

bool unique_name_beside(const std::string& path, char* name, size_t size) {
  static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  unsigned char random[6] = {};
  if (getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
    // Without random bytes the process number and the time do: the name is
    // only ever created exclusively.
    unsigned long v = static_cast<unsigned long>(getpid()) * 2654435761u ^
                      static_cast<unsigned long>(time(nullptr));
    for (unsigned char& c : random) c = static_cast<unsigned char>(v >>= 5);
  }
  std::string suffix;
  for (unsigned char c : random) suffix += kLetters[c % (sizeof kLetters - 1)];
  return name_beside(path, suffix, name, size);
}

int open_temp_beside(const std::string& path, char* name, size_t size, bool* named) {
  *named = false;
  int fd = -1;
#ifdef O_TMPFILE
  fd = open(folder_of(path).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
#endif
  fd = open_named_temp_beside(path, name, size);
  if (fd >= 0) *named = true;
  return fd;
}

int name_unnamed_file(int fd, const char* name) {
  char self[64];
  snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
  if (linkat(AT_FDCWD, self, AT_FDCWD, name, AT_SYMLINK_FOLLOW) == 0) return 0;
  if (errno != ENOENT) return errno;
  // No /proc: a privileged process can still name it by its descriptor.
  return linkat(fd, "", AT_FDCWD, name, AT_EMPTY_PATH) == 0 ? 0 : errno;
}

int name_temp_beside(int fd, const std::string& path, char* name, size_t size) {
  int error = EEXIST;
  for (int attempt = 0; attempt < kAttempts && error == EEXIST; ++attempt) {
    if (!unique_name_beside(path, name, size)) return ENAMETOOLONG;
    error = name_unnamed_file(fd, name);
  }
  return error;
}

bool lock_file(int fd) { return lock(fd); }

bool take_expected(const std::string& path, int fd, Expected* was) {
  struct stat opened, named;
  if (fstat(fd, &opened) != 0 || lstat(path.c_str(), &named) != 0) return false;
  was->exists = true;
  was->file = opened;
  was->entry = opened;
  if (!S_ISLNK(named.st_mode)) return same_file(named, opened);
  // The link is what a replacement removes; it must lead to the file read.
  was->entry = named;
  struct stat through;
  return stat(path.c_str(), &through) == 0 && same_file(through, opened);
}

bool expect_name(const std::string& path, Expected* was) {
  *was = Expected{};
  if (lstat(path.c_str(), &was->entry) != 0) return false;
  was->exists = true;
  if (!S_ISLNK(was->entry.st_mode) || stat(path.c_str(), &was->file) != 0) was->file = was->entry;
  return true;
}

Placed swap_into_place(int fd, const char* name, const std::string& path, const Expected& was) {
  const char* to = path.c_str();
  if (!still_as_opened(path, was)) {
    remove_own(name, fd);
    return Placed::Refused;
  }
  fault_point("commit-checked");
  if (renameat2(AT_FDCWD, name, AT_FDCWD, to, RENAME_EXCHANGE) != 0) {
    // No exchange here: the rename right after the check is all there is.
    if (exchange_unsupported(errno) && still_as_opened(path, was) && rename(name, to) == 0) {
      return Placed::Done;
    }
    remove_own(name, fd);
    return Placed::Refused;
  }
  fault_point("exchanged");
  struct stat out;
  const bool read_out = lstat(name, &out) == 0 && same_file(out, was.entry);
  fault_point("exchange-checked");
  if (read_out) {
    unlink(name);  // the file that was read, now replaced
    return Placed::Done;
  }
  // Another program saved under the name between the check and the
  // exchange: that version is under `name` now. It goes back, unless the
  // name has already taken yet another one.
  if (names_file(to, fd) && renameat2(AT_FDCWD, name, AT_FDCWD, to, RENAME_EXCHANGE) == 0 &&
      names_file(name, fd)) {
    unlink(name);
    return Placed::Refused;
  }
  return Placed::Elsewhere;
}

Placed replace_by_temp(int fd, bool named, char* name, size_t size, const std::string& path,
                       const Expected& was) {
  SignalsHeld held;
  Placed placed = Placed::Refused;
  if (!was.exists) {
    const int error =
        named ? place_new_file(name, path.c_str()) : name_unnamed_file(fd, path.c_str());
    if (error != 0 && named) remove_own(name, fd);
    if (error == 0) placed = Placed::Done;
  } else if (named || name_temp_beside(fd, path, name, size) == 0) {
    placed = swap_into_place(fd, name, path, was);
  }
  if (placed == Placed::Done) sync_folders(path);
  return placed;
}

Replacement::~Replacement() {
  g_owned = 0;  // what is still on disk now stays there
  g_temp_fd = -1;
  if (temp_fd_ >= 0) close(temp_fd_);
  if (target_fd_ >= 0) close(target_fd_);
  if (handlers_set_) {
    for (int i = 0; i < 4; ++i) sigaction(kCleanupSignals[i], &saved_[i], nullptr);
  }
}

bool Replacement::create_temp() {
  if (!handlers_set_) {
    struct sigaction act = {};
    act.sa_handler = remove_own_files;
    act.sa_flags = SA_RESETHAND | SA_NODEFER;
    sigemptyset(&act.sa_mask);
    for (int i = 0; i < 4; ++i) {
      sigaction(kCleanupSignals[i], nullptr, &saved_[i]);
      // A signal ignored when the run began (nohup) stays ignored.
      if (saved_[i].sa_handler != SIG_IGN) sigaction(kCleanupSignals[i], &act, nullptr);
    }
    handlers_set_ = true;
  }
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    {
      // From the create until the name is known to be the run's own, a
      // signal waits: then the handler removes the new file.
      SignalsHeld held;
      int fd = open(kTempName, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
      if (fd >= 0) {
        // Between the create and the lock another run may have taken the
        // new file for a dead run's and removed it: then the name is no
        // longer ours.
        if (lock(fd) && names_file(kTempName, fd)) {
          temp_fd_ = fd;
          g_temp_fd = fd;
          g_owned = kOwnTemp;
        } else {
          close(fd);
          continue;
        }
      } else if (errno != EEXIST) {
        return false;
      }
    }
    if (temp_fd_ >= 0) {
      fault_point("temp-created");
      return true;
    }
    if (!remove_stale_temp()) return false;
  }
  return false;
}

Replacement::Hold Replacement::hold_target(const std::string& path) {
  path_ = path;
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    target_ = errno == ENOENT ? Target::Missing : Target::Unusable;
    return Hold::Held;
  }
  target_ = Target::Unusable;
  if (!S_ISREG(st.st_mode)) return Hold::Held;  // never opened: a device may act on it
  // Without blocking until fstat shows a regular file: a FIFO put under the
  // name meanwhile never hangs the run.
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) target_ = Target::Missing;
    return Hold::Held;
  }
  struct stat opened;
  if (fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
    close(fd);
    return Hold::Held;
  }
  if (is_own_temp(fd)) {
    close(fd);
    remove_temp();
    return Hold::OwnTemp;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  // After the lock the name must still be this file: another run may have
  // replaced it, or the name been turned to another file.
  if (!lock(fd) || !take_expected(path, fd, &expected_)) {
    close(fd);
    remove_temp();
    return Hold::Refused;
  }
  target_fd_ = fd;
  target_stat_ = opened;
  target_ = Target::Regular;
  return Hold::Held;
}

int Replacement::read_target() const {
  return target_fd_ < 0 ? -1 : fcntl(target_fd_, F_DUPFD_CLOEXEC, 0);
}

bool Replacement::is_own_temp(int fd) const {
  struct stat a, b;
  return temp_fd_ >= 0 && fstat(fd, &a) == 0 && fstat(temp_fd_, &b) == 0 && same_file(a, b);
}

void Replacement::remove_temp() {
  SignalsHeld held;
  if (g_owned & kOwnTemp) remove_own(kTempName, temp_fd_);
  g_owned = g_owned & ~kOwnTemp;
}

void Replacement::discard() { remove_temp(); }

// A KIVO.$$$ that stays after a failure is the runner's own again, mode 0600.
void Replacement::keep_temp() {
  if (fchown(temp_fd_, geteuid(), getegid()) != 0) {
    // it never left the runner: nothing to give back
  }
  fchmod(temp_fd_, 0600);
}

// The old file's owner, group and permission bits (never setuid, setgid or
// sticky); a new file's bits are 0666 less the umask.
bool Replacement::give_mode(int fd) const {
  return target_ == Target::Regular ? give_owner_and_mode(fd, target_stat_)
                                    : give_new_file_mode(fd);
}

// In a sticky folder (as the shared temporary folder is) only a data file
// of the runner's own is replaced: the entry and the file it leads to.
// Elsewhere the folder's permissions decide.
bool Replacement::may_replace() const {
  if (target_ != Target::Regular) return true;
  struct stat folder;
  if (stat(folder_of(path_).c_str(), &folder) != 0) return false;
  if ((folder.st_mode & S_ISVTX) == 0) return true;
  const uid_t runner = geteuid();
  return expected_.entry.st_uid == runner && expected_.file.st_uid == runner;
}

bool Replacement::commit() {
  if (target_ == Target::Unusable) return false;
  // Owner, group and mode first, so that the fsync covers them too.
  if (!give_mode(temp_fd_) || fsync(temp_fd_) != 0) {
    keep_temp();
    return false;
  }
  fault_point("temp-written");
  Step step;
  {
    // The checks, the exchange and the clean-up after it: a signal waits
    // until the names are settled.
    SignalsHeld held;
    step = commit_here();
  }
  if (step == Step::Across) return copy_across();
  return step == Step::Done;
}

// The output, by its descriptor, under a second name beside the data file
// (or under the data file's own name when that stood for nothing), then in
// place of the data file. Across: the data file is on another file system,
// or on one that makes no hard links; the output is then copied there.
Replacement::Step Replacement::commit_here() {
  // KIVO.$$$ must still be the run's own: a file another run put under the
  // name is left as it is.
  if ((g_owned & kOwnTemp) == 0 || !names_file(kTempName, temp_fd_)) {
    g_owned = g_owned & ~kOwnTemp;
    return Step::Refused;
  }
  if (!may_replace()) {
    keep_temp();
    return Step::Refused;
  }
  Placed placed = Placed::Refused;
  if (target_ == Target::Missing) {
    const int error = name_unnamed_file(temp_fd_, path_.c_str());
    links_refused_ = error != EXDEV && link_needs_copy(error);
    if (link_needs_copy(error)) return Step::Across;
    if (error == 0) placed = Placed::Done;
  } else {
    const int error = name_temp_beside(temp_fd_, path_, unique_, sizeof unique_);
    links_refused_ = error != EXDEV && link_needs_copy(error);
    if (link_needs_copy(error)) return Step::Across;
    if (error == 0) placed = swap_into_place(temp_fd_, unique_, path_, expected_);
  }
  if (!ended(placed, unique_)) return Step::Refused;
  remove_temp();
  fault_point("renamed");
  sync_folders(path_);
  return Step::Done;
}

// After a replacement: true when it was done; else KIVO.$$$ stays, and a
// version that another program saved and that now stands under `name` is
// remembered for the message.
bool Replacement::ended(Placed placed, const char* name) {
  if (placed == Placed::Done) return true;
  if (placed == Placed::Elsewhere) {
    snprintf(displaced_name_, sizeof displaced_name_, "%s", name);
    displaced_ = true;
  }
  keep_temp();
  return false;
}

// The data file is on another file system, or on one without hard links:
// the output is copied into a temporary file beside it, which then takes
// its place as above. KIVO.$$$ stays until the data file holds the new
// content.
bool Replacement::copy_across() {
  bool named = false;
  int fd;
  {
    SignalsHeld held;
    if (links_refused_) {
      // An unnamed file could never be given a name there.
      fd = open_named_temp_beside(path_, g_across_name, sizeof g_across_name);
      named = fd >= 0;
    } else {
      fd = open_temp_beside(path_, g_across_name, sizeof g_across_name, &named);
    }
    if (fd >= 0 && named) {
      g_across_fd = fd;
      g_owned = g_owned | kOwnAcross;
    }
  }
  if (fd < 0) {
    keep_temp();
    return false;
  }
  const bool written = copy_file_content(temp_fd_, fd) && give_mode(fd) && fsync(fd) == 0;
  if (written) fault_point("across-written");
  SignalsHeld held;
  Placed placed = Placed::Refused;
  if (written) {
    placed = replace_by_temp(fd, named, g_across_name, sizeof g_across_name, path_, expected_);
  } else if (named) {
    remove_own(g_across_name, fd);
  }
  g_owned = g_owned & ~kOwnAcross;
  close(fd);
  if (!ended(placed, g_across_name)) return false;
  fault_point("across-renamed");
  remove_temp();
  return true;
}

}  // namespace kivo
