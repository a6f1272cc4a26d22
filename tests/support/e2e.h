// End-to-end runs of the real kivo binary: a fresh temporary folder holding
// the given files, the given arguments and standard input; afterwards the
// whole stdout, stderr, exit status and every file left in the folder. Also
// the checks most runs end with, and shell commands (for the tests of the
// documentation).
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace kivo::test {

enum class Stdin {
  DevNull,  // a character device, like a terminal
  File,     // a regular file holding `input`
  Pipe,     // a pipe fed with `input`
};

// Where standard output or standard error goes; the runner collects it.
enum class Sink {
  File,      // a regular file
  Pipe,      // a pipe
  Terminal,  // a pseudo-terminal in raw mode (bytes as written)
  Null,      // /dev/null: nothing is kept
};

struct Run {
  std::map<std::string, std::string> files = {};  // relative path -> bytes
  std::vector<std::string> args = {};             // without the program name
  Stdin stdin_kind = Stdin::DevNull;
  std::string input = {};
  bool stdout_full = false;                 // standard output on /dev/full
  long file_size_limit = -1;                // bytes (RLIMIT_FSIZE), SIGXFSZ at its default action
  std::vector<std::string> symlinks = {};   // "name=target" made before the run
  std::vector<std::string> hardlinks = {};  // "name=existing path" made before the run
  std::map<std::string, unsigned> file_modes = {};  // permission bits set before the run
  std::vector<std::string> fifos = {};              // named pipes made before the run (no writer)
  int timeout_seconds = 0;  // > 0: the child is killed (SIGKILL) after that long
  long input_offset = 0;    // Stdin::File: where the descriptor's offset stands at start
  std::vector<std::string> devices = {};  // character device nodes 0:0 made before the run
  int uid = -1;  // >= 0: the folder is given to this uid and the child runs as it
  std::map<std::string, unsigned> owners = {};  // uid (and gid) given to paths, after `uid`
  std::vector<int> closed = {};                 // standard descriptors closed in the child
  Sink out_sink = Sink::File;
  Sink err_sink = Sink::File;
  // "NAME=VALUE" for the child, set after KIVO_CHARSET and the locale
  // variables are cleared (so the caller's environment never matters).
  std::vector<std::string> env = {};
  // Run kivo-faults, the binary with the tests' fault points (the caller
  // skips when fault_binary() is null).
  bool fault_points = false;
  // The program run: kivo when empty, else a path (kKivocheck, kKivoconv).
  std::string program = {};
  // Called with the run's folder each time the child stops itself (a fault
  // point raising SIGSTOP), while it waits; then it goes on. The child's
  // standard output and error must go to files then.
  std::function<void(const std::string&)> on_stop = {};
};

// The binary with the tests' fault points, or null when the build has none;
// the same for kivoconv.
const char* fault_binary();
const char* conv_fault_binary();

// The other programs of the build.
inline constexpr const char* kKivocheck = KIVOCHECK_BINARY;
inline constexpr const char* kKivoconv = KIVOCONV_BINARY;

struct Result {
  std::string out;
  std::string err;
  int status = -1;                            // exit status, or 128 + signal
  std::map<std::string, std::string> files;   // every regular file afterwards
  std::map<std::string, unsigned> modes;      // their permission bits
  std::map<std::string, unsigned> owners;     // their owners' uids
  std::map<std::string, std::string> others;  // every other entry but folders: its kind
  long max_rss_kb = 0;                        // the child's peak resident memory
  bool timed_out = false;                     // killed after timeout_seconds
};

Result run(const Run& r);

// kivo with `args` and then "D", a data file holding `data`; killed after
// `timeout_seconds` when that is above 0.
Result run_on_data(const std::string& data, std::vector<std::string> args, int timeout_seconds = 0);

// In a child: runs kivo (the binary at `path` when given: kivo-faults,
// kivocheck, kivoconv) with `args` (without the program name), from the
// open descriptor `binary` when it is >= 0.
[[noreturn]] void exec_kivo(const std::vector<std::string>& args, int binary = -1,
                            const char* path = nullptr);

// Exactly `out` on standard output and `err` on standard error, and `status`.
void expect_output(const Result& r, const std::string& out, const std::string& err = "",
                   int status = 0);

// Record i is the line "@<key i> <i>", in Shift-JIS.
std::vector<std::string> keyed_records(const std::vector<std::string>& utf8_keys);

// kivo run with `args` and then "D.TXT", a data file of `head` followed by
// `records` (bytes as stored): exactly the records numbered `kept`, in that
// order, on standard output, status 0, no message, and the file unchanged.
void expect_records(const std::string& head, const std::vector<std::string>& records,
                    const std::vector<std::string>& args, const std::vector<size_t>& kept);

// A command for /bin/sh -c, run in `dir` with standard input on /dev/null,
// the locale variables and KIVO_CHARSET cleared and then `env` set.
struct Shell {
  std::string command;
  std::string dir = ".";
  std::vector<std::string> env = {};
  bool terminal = false;  // standard output and error on one raw pseudo-terminal
};

struct ShellResult {
  std::string out;  // on a terminal: standard output and standard error
  std::string err;
  int status = -1;  // exit status, or 128 + signal
};

ShellResult shell(const Shell& s);

// strace is installed and may trace here (fault injection tests skip
// without it).
bool strace_works();

// The environment of a run under strace: the sanitizer builds' leak check
// cannot work under ptrace.
inline constexpr const char* kTracedEnv = "ASAN_OPTIONS=detect_leaks=0";

// Standard error without strace's own lines (it tells where -P names lead).
std::string without_strace_notes(const std::string& err);

// "KIVO: " + message bytes as they appear on standard error (LF -> CR LF).
std::string err_text(const std::string& stored);

}  // namespace kivo::test
