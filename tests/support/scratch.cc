/*
 * Gives tests a private folder and ways to fill and inspect it. ScratchFolder makes the folder in
 * its constructor and deletes it in its destructor, while the free functions take any path. The
 * constructor and write_at abort the test program on failure; read_file and folder_entries return
 * an empty result instead.
 */
#include "support/scratch.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace kivo::test {

ScratchFolder::ScratchFolder(std::string_view stem) {
  const char* base = getenv("TMPDIR");
  path_ = std::string(base && *base ? base : "/tmp") + "/" + std::string(stem) + "-XXXXXX";
  // mkdtemp replaces the X's in place, so path_ holds the real name from here on.
  if (mkdtemp(path_.data()) == nullptr) abort();
}

ScratchFolder::~ScratchFolder() {
  // chmod comes first because rm cannot empty a folder it may not write to or search.
  std::string cmd = "chmod -R u+rwx '" + path_ + "' 2>/dev/null; rm -rf '" + path_ + "'";
  if (system(cmd.c_str()) != 0) {
  }
}

std::string ScratchFolder::at(std::string_view name) const {
  return path_ + "/" + std::string(name);
}

std::string read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

void write_file(const std::string& path, const std::string& bytes) {
  std::filesystem::path parent = std::filesystem::path(path).parent_path();
  std::error_code ignored;
  if (!parent.empty()) std::filesystem::create_directories(parent, ignored);
  std::ofstream f(path, std::ios::binary);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void write_at(const std::string& path, int64_t offset, const std::string& bytes) {
  // Without O_TRUNC the old bytes stay. Writing at offset 100 of a new file leaves 100 bytes
  // before the data that read as zero.
  int fd = open(path.c_str(), O_WRONLY | O_CREAT, 0644);
  if (fd < 0) abort();
  if (pwrite(fd, bytes.data(), bytes.size(), offset) != static_cast<ssize_t>(bytes.size())) abort();
  close(fd);
}

std::vector<std::string> folder_entries(const std::string& folder) {
  std::vector<std::string> names;
  DIR* d = opendir(folder.c_str());
  if (d == nullptr) return names;
  while (dirent* e = readdir(d)) {
    std::string n = e->d_name;
    if (n != "." && n != "..") names.push_back(n);
  }
  closedir(d);
  // readdir promises no order, so sorting makes the result comparable.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace kivo::test
