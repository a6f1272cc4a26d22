// Command-line words as a program receives them: mutable, after a program
// name, ended by a null pointer.
#pragma once

#include <string>
#include <vector>

namespace kivo::test {

struct Argv {
  explicit Argv(const std::vector<std::string>& words, const char* program = "kivo");
  int argc() const { return static_cast<int>(storage.size()); }
  char** argv() { return pointers.data(); }
  std::vector<std::string> storage;  // storage[0] is the program name
  std::vector<char*> pointers;
};

}  // namespace kivo::test
