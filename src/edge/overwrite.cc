#include "edge/overwrite.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <unistd.h>

#include <memory>

#include "data/byte_stream.h"

namespace kivo {

namespace {

constexpr int kAttempts = 20;  // races with other runs lost in a row
constexpr sig_atomic_t kOwnTemp = 1;
constexpr sig_atomic_t kOwnAcross = 2;
constexpr int kCleanupSignals[3] = {SIGINT, SIGTERM, SIGHUP};

// The one state that the signal handler reads: which of the run's own
// temporary files exist under their names right now.
volatile sig_atomic_t g_owned = 0;
char g_across_name[4096];

extern "C" void remove_own_files(int sig) {
  if (g_owned & kOwnTemp) unlink(Replacement::kTempName);
  if (g_owned & kOwnAcross) unlink(g_across_name);
  g_owned = 0;
  // SA_RESETHAND put the default action back and SA_NODEFER left the signal
  // unblocked: this ends the process by the same signal.
  raise(sig);
}

// Holds SIGINT, SIGTERM and SIGHUP back while a name changes hands, so that
// the handler never removes a name that is no longer the run's own.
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

bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// True iff `name` (not followed when it is a link) is the file open as fd.
bool names_file(const char* name, int fd) {
  struct stat by_name, by_fd;
  return lstat(name, &by_name) == 0 && fstat(fd, &by_fd) == 0 && same_file(by_name, by_fd);
}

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

// The whole content of the file open as `from`, written to `to`.
bool copy_file_content(int from, int to) {
  if (lseek(from, 0, SEEK_SET) != 0) return false;
  std::unique_ptr<char[]> buf(new char[InStream::kBufferSize]);
  for (;;) {
    ssize_t n = read(from, buf.get(), InStream::kBufferSize);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    if (!write_all(to, buf.get(), static_cast<size_t>(n))) return false;
  }
}

// The folder part of a path, with its slash ("" for the current folder).
std::string folder_prefix(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

void sync_folder(const std::string& folder) {
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);  // some file systems refuse it for folders: nothing to do then
  close(fd);
}

// The data file's folder and, when that is another one, the current folder
// (which lost KIVO.$$$).
void sync_folders(const std::string& path) {
  size_t slash = path.rfind('/');
  std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
  sync_folder(folder);
  struct stat a, b;
  if (stat(folder.c_str(), &a) == 0 && stat(".", &b) == 0 && !same_file(a, b)) sync_folder(".");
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

Replacement::Replacement() {
  // Test-only fault point: KIVO_TEST_KILL_AT=<step> makes the process raise
  // SIGKILL when it reaches that step of the replacement, <step>:<signal>
  // that signal. The steps are named where fault_point is called.
  kill_at_ = getenv("KIVO_TEST_KILL_AT");
}

Replacement::~Replacement() {
  g_owned = 0;  // what is still on disk now stays there
  if (temp_fd_ >= 0) close(temp_fd_);
  if (target_fd_ >= 0) close(target_fd_);
  if (handlers_set_) {
    for (int i = 0; i < 3; ++i) sigaction(kCleanupSignals[i], &saved_[i], nullptr);
  }
}

void Replacement::fault_point(const char* step) const {
  if (kill_at_ == nullptr) return;
  size_t n = strlen(step);
  if (strncmp(kill_at_, step, n) != 0) return;
  if (kill_at_[n] == '\0') raise(SIGKILL);
  if (kill_at_[n] == ':') raise(atoi(kill_at_ + n + 1));
}

bool Replacement::create_temp() {
  if (!handlers_set_) {
    struct sigaction act = {};
    act.sa_handler = remove_own_files;
    act.sa_flags = SA_RESETHAND | SA_NODEFER;
    sigemptyset(&act.sa_mask);
    for (int i = 0; i < 3; ++i) {
      sigaction(kCleanupSignals[i], nullptr, &saved_[i]);
      // A signal ignored when the run began (nohup) stays ignored.
      if (saved_[i].sa_handler != SIG_IGN) sigaction(kCleanupSignals[i], &act, nullptr);
    }
    handlers_set_ = true;
  }
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    int fd = open(kTempName, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno != EEXIST || !remove_stale_temp()) return false;
      continue;
    }
    // Between the create and the lock another run may have taken the new
    // file for a dead run's and removed it: then the name is no longer ours.
    if (!lock(fd) || !names_file(kTempName, fd)) {
      close(fd);
      continue;
    }
    temp_fd_ = fd;
    g_owned = kOwnTemp;
    fault_point("temp-created");
    return true;
  }
  return false;
}

bool Replacement::hold_target(const std::string& path) {
  path_ = path;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
      target_ = errno == ENOENT ? Target::Missing : Target::Unusable;
      return true;
    }
    if (!S_ISREG(st.st_mode)) break;  // never opened: a device may act on it
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
      if (errno == ENOENT) continue;
      break;
    }
    if (!lock(fd)) {
      close(fd);
      remove_temp();
      return false;
    }
    // Another run may have replaced the file before this one got the lock.
    struct stat locked;
    if (fstat(fd, &locked) == 0 && stat(path.c_str(), &st) == 0 && same_file(st, locked)) {
      target_fd_ = fd;
      target_stat_ = locked;
      target_ = Target::Regular;
      return true;
    }
    close(fd);
  }
  target_ = Target::Unusable;
  return true;
}

void Replacement::remove_temp() {
  SignalsHeld held;
  if (g_owned & kOwnTemp) unlink(kTempName);
  g_owned = g_owned & ~kOwnTemp;
}

void Replacement::discard() { remove_temp(); }

// The old file's permission bits (never setuid, setgid or sticky) and, where
// the process may, its owner and group; a new file's are 0666 less the umask.
bool Replacement::give_mode(int fd) const {
  if (target_ == Target::Regular) {
    if (fchown(fd, target_stat_.st_uid, target_stat_.st_gid) != 0) {
      // only a privileged process may give a file away
    }
    return fchmod(fd, target_stat_.st_mode & 0777) == 0;
  }
  mode_t mask = umask(0);
  umask(mask);
  return fchmod(fd, 0666 & ~mask) == 0;
}

bool Replacement::commit() {
  if (target_ == Target::Unusable) return false;
  if (fsync(temp_fd_) != 0 || !give_mode(temp_fd_)) return false;
  fault_point("temp-written");
  int error = 0;
  {
    SignalsHeld held;
    if (rename(kTempName, path_.c_str()) == 0) {
      g_owned = g_owned & ~kOwnTemp;
    } else {
      error = errno;
    }
  }
  if (error == EXDEV) return copy_across();
  if (error != 0) return false;
  fault_point("renamed");
  sync_folders(path_);
  return true;
}

// The data file is on another file system: the output is copied into a
// file of a unique name beside it, which then takes its place. KIVO.$$$
// stays until the data file holds the new content.
bool Replacement::copy_across() {
  std::string name = folder_prefix(path_);
  name.append(".KIVO.XXXXXX");
  if (name.size() >= sizeof g_across_name) return false;
  int fd;
  {
    SignalsHeld held;
    memcpy(g_across_name, name.c_str(), name.size() + 1);
    fd = mkostemp(g_across_name, O_CLOEXEC);
    if (fd < 0) return false;
    g_owned = g_owned | kOwnAcross;
  }
  bool ok = copy_file_content(temp_fd_, fd) && fsync(fd) == 0 && give_mode(fd);
  if (close(fd) != 0) ok = false;
  if (ok) fault_point("across-written");
  {
    SignalsHeld held;
    if (ok && rename(g_across_name, path_.c_str()) != 0) ok = false;
    if (!ok) unlink(g_across_name);
    g_owned = g_owned & ~kOwnAcross;
  }
  if (!ok) return false;
  fault_point("across-renamed");
  remove_temp();
  sync_folders(path_);
  return true;
}

}  // namespace kivo
