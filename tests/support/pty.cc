/*
 * Supplies a raw terminal pair, drains a child's outputs and fixes the variables it starts with.
 * Several descriptors are read side by side in one poll loop, since a child blocked on one full
 * pipe would stall a reader waiting on another.
 */
#include "support/pty.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <stdlib.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

namespace kivo::test {

namespace {

long now_ms() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1000L + t.tv_nsec / 1000000L;
}

}  // namespace

bool open_raw_pty(RawPty* pty) {
  termios raw = {};
  cfmakeraw(&raw);
  if (openpty(&pty->master, &pty->slave, nullptr, &raw, nullptr) != 0) return false;
  // A copy of the master in an exec'd program would keep that side open after the test closes its
  // own.
  fcntl(pty->master, F_SETFD, FD_CLOEXEC);
  return true;
}

bool read_until_closed(const std::vector<int>& fds, const std::vector<std::string*>& outs,
                       long timeout_ms) {
  std::vector<pollfd> polls;
  for (int fd : fds) polls.push_back({fd, POLLIN, 0});
  const long deadline = now_ms() + timeout_ms;
  size_t open = polls.size();
  char buf[65536];
  while (open > 0) {
    if (timeout_ms > 0 && now_ms() >= deadline) break;
    // The 100 ms limit brings the loop back to the deadline check even when nothing arrives.
    if (poll(polls.data(), polls.size(), 100) < 0 && errno != EINTR) break;
    for (size_t i = 0; i < polls.size(); ++i) {
      if (polls[i].fd < 0 || polls[i].revents == 0) continue;
      ssize_t n = read(polls[i].fd, buf, sizeof buf);
      if (n > 0) {
        outs[i]->append(buf, static_cast<size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        close(polls[i].fd);
        // poll ignores negative descriptors, so the entry can stay and polls[i] still matches
        // outs[i].
        polls[i].fd = -1;
        --open;
      }
    }
  }
  for (pollfd& p : polls) {
    if (p.fd >= 0) close(p.fd);
  }
  return open == 0;
}

void set_child_environment(const std::vector<std::string>& env) {
  for (const char* name : {"KIVO_CHARSET", "LANG", "LANGUAGE", "LC_ALL", "LC_CTYPE"}) {
    unsetenv(name);
  }
  for (const std::string& e : env) {
    // Cuts at the first '=': "A=b=c" sets A to "b=c".
    size_t eq = e.find('=');
    setenv(e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), 1);
  }
}

}  // namespace kivo::test
