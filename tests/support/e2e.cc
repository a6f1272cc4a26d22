/*
 * Runs programs in child processes and gathers what they leave behind. `run` lays out a work
 * folder, forks, feeds standard input, drains collected outputs, waits, then reads the output
 * files and walks the folder; `shell` takes a shorter path for /bin/sh commands. Both use
 * Collector, whose writing end the parent must close before draining, and both drain before
 * waiting so that a full pipe cannot block the child for good. In the child, failed setup or exec
 * shows up as exit status 125, 126 or 127. Small helpers on top build test data, check results and
 * shape messages.
 */
#include "support/e2e.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/pty.h"
#include "support/scratch.h"
#include "support/text.h"

namespace kivo::test {

namespace {

// `rel` is the path below `root` and becomes the map key: file b in folder a is stored as "a/b". A
// folder gets no entry of its own, and one that cannot be opened is skipped silently.
void collect(const std::string& root, const std::string& rel, Result* r) {
  std::string dir = rel.empty() ? root : root + "/" + rel;
  DIR* d = opendir(dir.c_str());
  if (!d) return;
  while (dirent* e = readdir(d)) {
    std::string n = e->d_name;
    if (n == "." || n == "..") continue;
    std::string relpath = rel.empty() ? n : rel + "/" + n;
    std::string full = root + "/" + relpath;
    struct stat st;
    // lstat does not follow symlinks, so a link to a folder is recorded as "link" and cannot lead
    // the walk outside the root or into a loop.
    if (lstat(full.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      collect(root, relpath, r);
    } else if (S_ISREG(st.st_mode)) {
      // A file the run left unreadable is read all the same (as its owner).
      bool unreadable = access(full.c_str(), R_OK) != 0;
      // The owner's read bit is added just for the read; `modes` takes its value from the earlier
      // lstat, so it shows the bits the run left.
      if (unreadable) chmod(full.c_str(), (st.st_mode & 07777) | S_IRUSR);
      r->files[relpath] = read_file(full);
      if (unreadable) chmod(full.c_str(), st.st_mode & 07777);
      r->modes[relpath] = st.st_mode & 07777;
      r->owners[relpath] = st.st_uid;
    } else {
      r->others[relpath] = S_ISLNK(st.st_mode)    ? "link"
                           : S_ISFIFO(st.st_mode) ? "fifo"
                           : S_ISCHR(st.st_mode)  ? "char device"
                                                  : "other";
    }
  }
  closedir(d);
}

// The far end of a pipe or pseudo-terminal that a child writes to.
class Collector {
 public:
  explicit Collector(Sink sink) : sink_(sink) {
    if (sink == Sink::Pipe) {
      int p[2];
      // Close-on-exec drops these originals in the new program, while the dup2 copies on 1 and 2
      // survive. Otherwise a spare writing end would keep the pipe open after the program closed
      // its output.
      if (pipe2(p, O_CLOEXEC) != 0) abort();
      read_ = p[0];
      write_ = p[1];
    } else if (sink == Sink::Terminal) {
      RawPty pty;
      if (!open_raw_pty(&pty)) abort();
      read_ = pty.master;
      write_ = pty.slave;
      fcntl(write_, F_SETFD, FD_CLOEXEC);
    }
  }
  // In the child: the descriptor to write to (`file` unless collected).
  int child_end(int file) const { return collects() ? write_ : file; }
  // In the parent: closes the writing end, hands on the reading end.
  void parent_side(std::vector<int>* ends, std::vector<std::string*>* outs, std::string* bytes) {
    if (!collects()) return;
    // As long as the parent holds a writing end, the reading end reports no end of input, even
    // after the child has exited.
    close(write_);
    ends->push_back(read_);
    outs->push_back(bytes);
  }

 private:
  bool collects() const { return sink_ == Sink::Pipe || sink_ == Sink::Terminal; }
  Sink sink_;
  int read_ = -1;
  int write_ = -1;
};

}  // namespace

Result run(const Run& r) {
  ScratchFolder scratch("kivo-e2e");
  const std::string& root = scratch.path();
  // The stdin, stdout and stderr files sit beside this folder, not in it, so they do not turn up
  // in the result's `files`.
  std::string dir = root + "/work";
  mkdir(dir.c_str(), 0700);
  for (const auto& [name, bytes] : r.files) write_file(dir + "/" + name, bytes);
  for (const std::string& link : r.symlinks) {
    size_t eq = link.find('=');
    std::string from = dir + "/" + link.substr(0, eq);
    if (symlink(link.substr(eq + 1).c_str(), from.c_str()) != 0) abort();
  }
  for (const std::string& link : r.hardlinks) {
    size_t eq = link.find('=');
    std::string from = dir + "/" + link.substr(0, eq);
    std::string to = link.substr(eq + 1);
    // link() resolves a relative path against this process's current folder, so the run's folder
    // is put in front. A symlink's target, above, is stored as written instead.
    if (to[0] != '/') to = dir + "/" + to;
    if (::link(to.c_str(), from.c_str()) != 0) abort();
  }
  // Owners first: a change of owner clears setuid and setgid bits.
  if (r.uid >= 0) {
    // -h changes a symlink itself rather than the file it points to, which may lie outside the
    // folder.
    std::string cmd =
        "chown -hR " + std::to_string(r.uid) + ":" + std::to_string(r.uid) + " '" + dir + "'";
    if (system(cmd.c_str()) != 0) abort();
  }
  for (const auto& [name, uid] : r.owners) {
    if (lchown((dir + "/" + name).c_str(), uid, uid) != 0) abort();
  }
  for (const auto& [name, mode] : r.file_modes) {
    if (chmod((dir + "/" + name).c_str(), mode) != 0) abort();
  }
  // Pipes and devices are made after owners and modes are applied, so `owners` and `file_modes`
  // cannot name them: the path would not exist yet and the run would abort.
  for (const std::string& name : r.fifos) {
    if (mkfifo((dir + "/" + name).c_str(), 0600) != 0) abort();
  }
  for (const std::string& name : r.devices) {
    if (mknod((dir + "/" + name).c_str(), S_IFCHR | 0600, makedev(0, 0)) != 0) abort();
  }
  std::string stdin_path = root + "/stdin";
  if (r.stdin_kind == Stdin::File) write_file(stdin_path, r.input);

  int in_pipe[2] = {-1, -1};
  if (r.stdin_kind == Stdin::Pipe && pipe(in_pipe) != 0) abort();

  // Outputs go to files so that large outputs never block the child; pipes
  // and terminals are read while it runs.
  std::string out_path = root + "/stdout", err_path = root + "/stderr";
  Collector out_end(r.out_sink), err_end(r.err_sink);
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(126);
    // Opened while still privileged: a run as another uid must not depend on
    // that uid reaching the build folder (a checkout in a private folder).
    const char* path = !r.program.empty() ? r.program.c_str()
                       : r.fault_points   ? fault_binary()
                                          : KIVO_BINARY;
    if (path == nullptr) _exit(127);
    const int binary = r.uid >= 0 ? open(path, O_RDONLY | O_CLOEXEC) : -1;
    set_child_environment(r.env);
    int in = -1;
    if (r.stdin_kind == Stdin::DevNull) in = open("/dev/null", O_RDONLY);
    if (r.stdin_kind == Stdin::File) {
      in = open(stdin_path.c_str(), O_RDONLY);
      lseek(in, r.input_offset, SEEK_SET);
    }
    if (r.stdin_kind == Stdin::Pipe) {
      in = in_pipe[0];
      // The child must drop its copy of the writing end, or it would wait for more input after the
      // parent closes its own.
      close(in_pipe[1]);
    }
    dup2(in, 0);
    int out = r.stdout_full ? open("/dev/full", O_WRONLY)
              : r.out_sink == Sink::Null
                  ? open("/dev/null", O_WRONLY)
                  : open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = r.err_sink == Sink::Null ? open("/dev/null", O_WRONLY)
                                       : open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(out_end.child_end(out), 1);
    dup2(err_end.child_end(err), 2);
    // Comes after the dup2 calls, which would otherwise open the descriptors again.
    for (int fd : r.closed) close(fd);
    // The order matters: once setuid has given up root, the groups and the gid can no longer be
    // changed.
    if (r.uid >= 0 && (setgroups(0, nullptr) != 0 || setgid(r.uid) != 0 || setuid(r.uid) != 0)) {
      _exit(125);
    }
    // An ignored signal stays ignored across exec, so the default action is restored in case the
    // test process inherited another setting.
    signal(SIGXFSZ, SIG_DFL);
    if (r.file_size_limit >= 0) {
      struct rlimit lim = {static_cast<rlim_t>(r.file_size_limit),
                           static_cast<rlim_t>(r.file_size_limit)};
      setrlimit(RLIMIT_FSIZE, &lim);
    }
    exec_kivo(r.args, binary, path);
  }
  if (r.stdin_kind == Stdin::Pipe) {
    close(in_pipe[0]);
    // A child that exits without reading its input makes write fail with EPIPE, which ends the
    // loop below, instead of killing the test process.
    signal(SIGPIPE, SIG_IGN);
    size_t done = 0;
    while (done < r.input.size()) {
      ssize_t w = write(in_pipe[1], r.input.data() + done, r.input.size() - done);
      if (w <= 0) break;
      done += static_cast<size_t>(w);
    }
    close(in_pipe[1]);
  }
  std::string out_bytes, err_bytes;
  std::vector<int> ends;
  std::vector<std::string*> outs;
  out_end.parent_side(&ends, &outs, &out_bytes);
  err_end.parent_side(&ends, &outs, &err_bytes);
  read_until_closed(ends, outs, r.timeout_seconds * 1000L);
  int ws = 0;
  struct rusage usage = {};
  bool timed_out = false;
  // Without a callback stops are not asked for, so wait4 reports just the child's end.
  const int stops = r.on_stop ? WUNTRACED : 0;
  for (;;) {
    if (r.timeout_seconds > 0) {
      // Poll, so that a child that hangs is killed rather than waited for.
      for (long waited_ms = 0; wait4(pid, &ws, WNOHANG | stops, &usage) == 0; waited_ms += 10) {
        // Time is counted in 10 ms sleeps: with a limit of 2 seconds the kill comes after 200 of
        // them. The count starts again after each stop that `on_stop` handles.
        if (waited_ms >= r.timeout_seconds * 1000L) {
          kill(pid, SIGKILL);
          wait4(pid, &ws, 0, &usage);
          timed_out = true;
          break;
        }
        usleep(10000);
      }
    } else {
      wait4(pid, &ws, stops, &usage);
    }
    // A stopped child is still alive: it stays halted while the callback looks at the folder, then
    // SIGCONT resumes it and the loop waits again.
    if (timed_out || !WIFSTOPPED(ws)) break;
    r.on_stop(dir);
    kill(pid, SIGCONT);
  }
  Result res;
  res.max_rss_kb = usage.ru_maxrss;
  res.timed_out = timed_out;
  // A child killed by SIGKILL (9) gives 137.
  res.status = WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws);
  res.out = r.out_sink == Sink::File ? read_file(out_path) : out_bytes;
  res.err = r.err_sink == Sink::File ? read_file(err_path) : err_bytes;
  collect(dir, "", &res);
  return res;
}

Result run_on_data(const std::string& data, std::vector<std::string> args, int timeout_seconds) {
  args.push_back("D");
  return run({.files = {{"D", data}}, .args = args, .timeout_seconds = timeout_seconds});
}

// If a caller asks for fault points without checking for null, the child in `run` exits with 127.
const char* fault_binary() {
#ifdef KIVO_FAULT_BINARY
  return KIVO_FAULT_BINARY;
#else
  return nullptr;
#endif
}

const char* conv_fault_binary() {
#ifdef KIVOCONV_FAULT_BINARY
  return KIVOCONV_FAULT_BINARY;
#else
  return nullptr;
#endif
}

void exec_kivo(const std::vector<std::string>& args, int binary, const char* path) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>("kivo"));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // fexecve returns only on failure, and the path is then tried. argv[0] is "kivo" whichever
  // program is run.
  if (binary >= 0) fexecve(binary, argv.data(), environ);
  execv(path != nullptr ? path : KIVO_BINARY, argv.data());
  _exit(127);
}

// EXPECT checks do not stop the test, so one failure can show output, message and status together.
void expect_output(const Result& r, const std::string& out, const std::string& err, int status) {
  EXPECT_EQ(r.out, out);
  EXPECT_EQ(r.err, err);
  EXPECT_EQ(r.status, status);
}

void expect_records(const std::string& head, const std::vector<std::string>& records,
                    const std::vector<std::string>& args, const std::vector<size_t>& kept) {
  std::string data = head, expected;
  for (const std::string& record : records) data += record;
  // `kept` sets the order: {2, 0} expects record 2 and then record 0. Each index must be below the
  // number of records.
  for (size_t i : kept) expected += records[i];
  std::vector<std::string> words = args;
  words.push_back("D.TXT");
  SCOPED_TRACE(testing::PrintToString(args));
  Result r = run({.files = {{"D.TXT", data}}, .args = words});
  expect_output(r, expected);
  // Comparing the whole map also catches extra regular files left in the folder.
  EXPECT_EQ(r.files, (std::map<std::string, std::string>{{"D.TXT", data}}));
}

std::vector<std::string> keyed_records(const std::vector<std::string>& utf8_keys) {
  std::vector<std::string> records;
  for (size_t i = 0; i < utf8_keys.size(); ++i) {
    // The number tells records with equal keys apart: keys A, A give "@A 0" and "@A 1", each ended
    // by CR LF.
    records.push_back(sjis(concat("@", utf8_keys[i], " ", std::to_string(i), "\r\n")));
  }
  return records;
}

ShellResult shell(const Shell& s) {
  Collector out_end(s.terminal ? Sink::Terminal : Sink::Pipe);
  // With a terminal this collector opens nothing and `err` stays empty; descriptor 2 becomes a
  // copy of 1 below, so both streams arrive in `out` in the order written.
  Collector err_end(s.terminal ? Sink::File : Sink::Pipe);
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(s.dir.c_str()) != 0) _exit(126);
    set_child_environment(s.env);
    dup2(open("/dev/null", O_RDONLY | O_CLOEXEC), 0);
    dup2(out_end.child_end(-1), 1);
    dup2(s.terminal ? 1 : err_end.child_end(-1), 2);
    execl("/bin/sh", "sh", "-c", s.command.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  ShellResult res;
  std::vector<int> ends;
  std::vector<std::string*> outs;
  out_end.parent_side(&ends, &outs, &res.out);
  err_end.parent_side(&ends, &outs, &res.err);
  read_until_closed(ends, outs);
  int ws = 0;
  waitpid(pid, &ws, 0);
  res.status = WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws);
  return res;
}

bool strace_works() {
  // The trial runs once per process and its answer is kept. Tracing a real command also shows that
  // ptrace is permitted, not just that strace is installed.
  static const bool works = system("strace -o /dev/null true >/dev/null 2>&1") == 0;
  return works;
}

std::string without_strace_notes(const std::string& err) {
  std::string kept;
  for (size_t at = 0; at < err.size();) {
    size_t end = err.find('\n', at);
    end = end == std::string::npos ? err.size() : end + 1;
    // Lines are kept or dropped whole, with their LF; a last line without one is handled the same
    // way.
    if (err.compare(at, 8, "strace: ") != 0) kept.append(err, at, end - at);
    at = end;
  }
  return kept;
}

std::string err_text(const std::string& stored) {
  std::string s = "KIVO: ";
  for (char c : stored) {
    // A CR already before the LF is kept, so a stored "x\r\n" becomes "KIVO: x\r\r\n".
    if (c == '\n') s += '\r';
    s += c;
  }
  return s;
}

}  // namespace kivo::test
