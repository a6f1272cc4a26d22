// Scratch folders and whole-file reads and writes for tests.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kivo::test {

// A fresh folder below $TMPDIR (else /tmp), removed with everything in it
// when the object goes, also what a test left unreadable or unwritable.
class ScratchFolder {
 public:
  explicit ScratchFolder(std::string_view stem = "kivo");
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::string& path() const { return path_; }
  std::string at(std::string_view name) const;  // path() + "/" + name

 private:
  std::string path_;
};

// The whole file; empty when it cannot be read.
std::string read_file(const std::string& path);

// Makes the folders up to `path` and writes `bytes` as the whole file.
void write_file(const std::string& path, const std::string& bytes);

// Writes `bytes` at `offset` of the file, made if missing, and keeps the
// rest: a gap before them stays a hole (a sparse file).
void write_at(const std::string& path, int64_t offset, const std::string& bytes);

// The names in a folder but "." and "..", sorted.
std::vector<std::string> folder_entries(const std::string& folder);

}  // namespace kivo::test
