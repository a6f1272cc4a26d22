/*
 * Stores the program name and words first, then takes pointers, since inserting could move the
 * strings.
 */
#include "support/argv.h"

namespace kivo::test {

Argv::Argv(const std::vector<std::string>& words, const char* program) : storage(words) {
  storage.insert(storage.begin(), program);
  for (std::string& w : storage) pointers.push_back(w.data());
  pointers.push_back(nullptr);
}

}  // namespace kivo::test
