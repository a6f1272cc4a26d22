/*
 * Resolves a name to a path, opens it and hands the descriptor to a stream. Only the last
 * component is matched ignoring case; the folders before it are taken as written. A name that
 * resolves to nothing comes back unchanged, which leaves the failure to the open.
 */
#include "data/file_open.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "text/names.h"

namespace kivo {

namespace {

struct DirCloser {
  void operator()(DIR* d) const { closedir(d); }
};

// Opens a regular file without blocking on a FIFO; -1 for anything else.
int open_regular(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return -1;
  }
  // Non-blocking mode served the open alone; later reads get a blocking descriptor.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

}  // namespace

std::string resolve_file_name(const std::string& name) {
  struct stat st;
  // lstat does not follow links, so a dangling symlink counts as existing and stops the search.
  if (name.empty() || lstat(name.c_str(), &st) == 0) return name;
  size_t slash = name.rfind('/');
  // The slash stays in dir: "a/b.txt" gives "a/" and "b.txt", so dir + best needs none.
  std::string dir = slash == std::string::npos ? "." : name.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
  if (base.empty()) return name;
  std::unique_ptr<DIR, DirCloser> d(opendir(dir.c_str()));
  if (!d) return name;
  std::string want = upper_cased_name(base);
  std::string best;
  while (dirent* e = readdir(d.get())) {
    std::string_view entry(e->d_name);
    if (entry == "." || entry == "..") continue;
    if (upper_cased_name(entry) != want) continue;
    // readdir returns entries in no set order, so the smallest is kept.
    if (best.empty() || entry < std::string_view(best)) best = entry;
  }
  if (best.empty()) return name;
  return slash == std::string::npos ? best : dir + best;
}

InStream open_data_file(const std::string& name, std::string* resolved) {
  std::string path = resolve_file_name(name);
  if (resolved != nullptr) *resolved = path;
  int fd = open_regular(path);
  if (fd < 0) return InStream();
  return InStream(fd, 0, true);
}

}  // namespace kivo
