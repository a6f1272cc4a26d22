// The findings that kivoconv writes about the places of a file, as they
// come: each kind (each message) listed up to kListed times in a file, the
// rest of a kind counted in one line after the file's list, at the first
// place not listed.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "edge/tool_messages.h"

namespace kivo {

class OutStream;

// Where a byte stands: its line (one more than the LFs before it) and its
// column (in bytes, from 1).
struct Place {
  int64_t line;
  int64_t column;
};

// The findings of one file, written to `err` as they are added; finish()
// writes the counts of the kinds not listed whole.
class Report {
 public:
  static constexpr int64_t kListed = 10;

  Report(OutStream& err, std::string_view name) : err_(err), name_(name) {}

  void add(Place at, Level level, const char* message, int64_t a, int64_t b,
           std::string_view text, Glyph glyph = {}, Glyph glyph2 = {}) {
    if (level == Level::Error) refused_ = true;
    Kind& k = kind_of(message);
    if (++k.count > kListed) {
      if (k.count == kListed + 1) k.first_unlisted = at;
      return;
    }
    write_finding_line(err_, {.name = name_,
                              .line = at.line,
                              .column = at.column,
                              .level = level,
                              .message = message,
                              .a = a,
                              .b = b,
                              .text = text,
                              .glyph = glyph,
                              .glyph2 = glyph2});
  }
  void finish() {
    for (const Kind& k : kinds_) {
      if (k.count <= kListed) continue;
      write_finding_line(err_, {.name = name_,
                                .line = k.first_unlisted.line,
                                .column = k.first_unlisted.column,
                                .level = Level::Note,
                                .message = kOmittedText,
                                .a = k.count - kListed});
    }
  }
  bool refused() const { return refused_; }

 private:
  struct Kind {
    const char* message;
    int64_t count;
    Place first_unlisted;
  };
  Kind& kind_of(const char* message) {
    for (Kind& k : kinds_) {
      if (k.message == message) return k;
    }
    kinds_.push_back({message, 0, {}});
    return kinds_.back();
  }

  OutStream& err_;
  std::string_view name_;
  bool refused_ = false;
  std::vector<Kind> kinds_;  // in the order first met
};

}  // namespace kivo
