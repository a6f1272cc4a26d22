// Pseudo-terminals for tests: a program sees a terminal on its standard
// output or error, and the test reads every byte it wrote there unchanged
// (raw mode: no line-end translation, no echo).
#pragma once

#include <string>
#include <vector>

namespace kivo::test {

struct RawPty {
  int master = -1;
  int slave = -1;
};

// Opens a pseudo-terminal in raw mode. Returns false when none can be had.
bool open_raw_pty(RawPty* pty);

// Reads every descriptor until its end (end of file, or EIO on a master
// whose slave side is closed everywhere), appending to *outs[i], and closes
// it. With `timeout_ms` > 0, stops after that long; returns false then.
bool read_until_closed(const std::vector<int>& fds, const std::vector<std::string*>& outs,
                       long timeout_ms = 0);

// In a child: clears the locale variables and KIVO_CHARSET, then sets `env`.
void set_child_environment(const std::vector<std::string>& env);

}  // namespace kivo::test
