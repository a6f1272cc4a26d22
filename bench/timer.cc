// Times a command against its peer: one warm-up run of each, then RUNS runs
// of each, alternating the two. Every run gets standard input on /dev/null,
// standard output on its side's output file (truncated for every run; -A and
// -B name them, /dev/null when not given) and standard error on ERRFILE (or
// /dev/null). Prints one line:
//
//   <median A ms> <median B ms> <peak RSS A KiB> <peak RSS B KiB> <note>
//
// The note is "ok", or says what went wrong ("A-status-1", "A-timeout", ...),
// in which case the medians cover the runs made. A command that takes longer
// than SLOW seconds in its warm-up is not repeated (note "A-slow"), so that a
// slow case cannot hold up the whole benchmark; one past TIMEOUT seconds is
// killed. Words NAME=VALUE before a command are set in its environment.
//
// Output to /dev/null hides the cost of real output and lets a tool skip work
// (GNU grep stops at its first match there, even with -c), so the benchmark
// gives both sides a file.
//
// Usage: timer [-n RUNS] [-s SLOW] [-t TIMEOUT] [-e ERRFILE] [-A FILE] [-B FILE]
//              [-x STATUS] -- A... [::: B...]
// -x: the exit status of A's runs when they succeed (default 0).
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

struct Command {
  std::vector<char*> env;   // NAME=VALUE words
  std::vector<char*> argv;  // NUL-terminated
  const char* out_file = "/dev/null";
  std::vector<double> ms;
  long max_rss_kib = 0;
  std::string note;  // empty while every run succeeded
  int good_status = 0;  // the exit status of a run that succeeded
};

struct Settings {
  int runs = 5;
  double slow = 8;
  double timeout = 60;
  const char* err_file = "/dev/null";
  const char* a_out_file = "/dev/null";
  const char* b_out_file = "/dev/null";
  int a_status = 0;  // -x: A's exit status when it succeeds
};

volatile sig_atomic_t alarm_rang = 0;
void on_alarm(int) { alarm_rang = 1; }

double now_ms() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

[[noreturn]] void exec_child(const Command& c, const char* err_file) {
  int in = open("/dev/null", O_RDONLY);
  int out = open(c.out_file, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  int err = open(err_file, O_WRONLY | O_CREAT | O_APPEND, 0644);
  if (in < 0 || out < 0 || err < 0) _exit(126);
  dup2(in, 0);
  dup2(out, 1);
  dup2(err, 2);
  for (char* kv : c.env) putenv(kv);
  execvp(c.argv[0], c.argv.data());
  _exit(127);
}

// One run of c. Returns false when it failed (c.note says how).
bool run_once(Command& c, const Settings& set, bool record) {
  double start = now_ms();
  pid_t pid = fork();
  if (pid < 0) {
    c.note = "fork-failed";
    return false;
  }
  if (pid == 0) exec_child(c, set.err_file);

  itimerval timer{};
  timer.it_value.tv_sec = static_cast<time_t>(set.timeout);
  alarm_rang = 0;
  setitimer(ITIMER_REAL, &timer, nullptr);
  int status = 0;
  rusage usage{};
  bool killed = false;
  while (wait4(pid, &status, 0, &usage) < 0) {
    if (errno != EINTR) {
      c.note = "wait-failed";
      return false;
    }
    if (alarm_rang) {
      kill(pid, SIGKILL);
      killed = true;
    }
  }
  double ms = now_ms() - start;
  timer = {};
  setitimer(ITIMER_REAL, &timer, nullptr);

  c.max_rss_kib = std::max(c.max_rss_kib, usage.ru_maxrss);
  if (killed) {
    c.note = "timeout";
    return false;
  }
  if (record) c.ms.push_back(ms);
  if (WIFSIGNALED(status)) {
    c.note = "signal-" + std::to_string(WTERMSIG(status));
    return false;
  }
  if (WEXITSTATUS(status) != c.good_status) {
    c.note = "status-" + std::to_string(WEXITSTATUS(status));
    return false;
  }
  if (!record && ms > set.slow * 1e3) {
    c.ms.push_back(ms);
    c.note = "slow";
    return false;
  }
  return true;
}

double median(std::vector<double> v) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  size_t n = v.size();
  return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Splits "NAME=VALUE... cmd args..." into a command.
Command parse_command(std::vector<char*> words) {
  Command c;
  size_t i = 0;
  while (i < words.size() && strchr(words[i], '=') != nullptr && words[i][0] != '=')
    c.env.push_back(words[i++]);
  c.argv.assign(words.begin() + static_cast<long>(i), words.end());
  c.argv.push_back(nullptr);
  return c;
}

int usage() {
  fprintf(stderr,
          "usage: timer [-n RUNS] [-s SLOW] [-t TIMEOUT] [-e ERRFILE] [-A FILE] [-B FILE] [-x STATUS] "
          "-- A... "
          "[::: B...]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  Settings set;
  int i = 1;
  for (; i < argc && strcmp(argv[i], "--") != 0; i += 2) {
    if (i + 1 >= argc) return usage();
    if (strcmp(argv[i], "-n") == 0) {
      set.runs = atoi(argv[i + 1]);
    } else if (strcmp(argv[i], "-s") == 0) {
      set.slow = atof(argv[i + 1]);
    } else if (strcmp(argv[i], "-t") == 0) {
      set.timeout = atof(argv[i + 1]);
    } else if (strcmp(argv[i], "-e") == 0) {
      set.err_file = argv[i + 1];
    } else if (strcmp(argv[i], "-A") == 0) {
      set.a_out_file = argv[i + 1];
    } else if (strcmp(argv[i], "-B") == 0) {
      set.b_out_file = argv[i + 1];
    } else if (strcmp(argv[i], "-x") == 0) {
      set.a_status = atoi(argv[i + 1]);
    } else {
      return usage();
    }
  }
  if (i >= argc) return usage();
  std::vector<char*> a_words;
  std::vector<char*> b_words;
  bool second = false;
  for (++i; i < argc; ++i) {
    if (strcmp(argv[i], ":::") == 0) {
      second = true;
    } else {
      (second ? b_words : a_words).push_back(argv[i]);
    }
  }
  if (a_words.empty() || (second && b_words.empty())) return usage();

  struct sigaction sa {};
  sa.sa_handler = on_alarm;
  sigaction(SIGALRM, &sa, nullptr);  // no SA_RESTART: the alarm interrupts wait4

  std::vector<Command> commands;
  commands.push_back(parse_command(a_words));
  commands.back().out_file = set.a_out_file;
  commands.back().good_status = set.a_status;
  if (second) {
    commands.push_back(parse_command(b_words));
    commands.back().out_file = set.b_out_file;
  }

  std::vector<bool> going;
  for (Command& c : commands) going.push_back(run_once(c, set, false));
  for (int run = 0; run < set.runs; ++run) {
    for (size_t k = 0; k < commands.size(); ++k) {
      if (going[k]) going[k] = run_once(commands[k], set, true);
    }
  }

  std::string note;
  const char* names[] = {"A", "B"};
  for (size_t k = 0; k < commands.size(); ++k) {
    if (commands[k].note.empty()) continue;
    if (!note.empty()) note += ",";
    note += std::string(names[k]) + "-" + commands[k].note;
  }
  if (note.empty()) note = "ok";
  double b_ms = second ? median(commands[1].ms) : -1;
  long b_rss = second ? commands[1].max_rss_kib : -1;
  printf("%.2f %.2f %ld %ld %s\n", median(commands[0].ms), b_ms, commands[0].max_rss_kib, b_rss,
         note.c_str());
  return 0;
}
