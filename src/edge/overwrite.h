// The replacement of the first data file under -o. The output is collected
// in "KIVO.$$$" in the current folder and then renamed over the data file in
// one step, so that the data file is at every moment wholly old or wholly
// new. One run at a time: KIVO.$$$ and the existing data file are held under
// flock while the run uses them. A signal that ends the run removes the
// run's own temporary files first.
#pragma once

#include <signal.h>
#include <sys/stat.h>

#include <string>

namespace kivo {

// At start-up: every closed descriptor among 0, 1 and 2 is taken by
// /dev/null (read-only), so that no file opened later becomes a standard
// stream; SIGXFSZ is ignored, so a file size limit is a failed write.
void prepare_process();

class Replacement {
 public:
  static constexpr const char* kTempName = "KIVO.$$$";

  Replacement();
  // Closes what is still open; a KIVO.$$$ still on disk stays there.
  ~Replacement();
  Replacement(const Replacement&) = delete;
  Replacement& operator=(const Replacement&) = delete;

  // Makes KIVO.$$$ afresh (never through a link) and locks it. False when
  // it cannot be made or another live run holds it.
  bool create_temp();
  int temp_fd() const { return temp_fd_; }

  // Looks at the first data file before it is read and, when it is a
  // regular file this run can read, locks it. False when another run holds
  // it (then KIVO.$$$ has already been removed).
  bool hold_target(const std::string& path);

  // No input had a record: the data file stays, KIVO.$$$ goes.
  void discard();

  // Puts the complete output (already flushed into KIVO.$$$) in place of
  // the data file. False when that cannot be done: the data file is then
  // untouched and KIVO.$$$ keeps the output.
  bool commit();

 private:
  enum class Target { Missing, Regular, Unusable };

  bool give_mode(int fd) const;
  bool copy_across();
  void remove_temp();
  void fault_point(const char* step) const;

  int temp_fd_ = -1;
  int target_fd_ = -1;  // holds the lock on the existing data file
  Target target_ = Target::Missing;
  struct stat target_stat_ = {};
  std::string path_;
  const char* kill_at_ = nullptr;
  struct sigaction saved_[3] = {};
  bool handlers_set_ = false;
};

}  // namespace kivo
