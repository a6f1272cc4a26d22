// The one reading of kivo's option words, shared by every program that
// takes them. A word is first named by kivo's rule (its letter, and for some
// letters the character after it; every character after the last one the
// rule examines is ignored, so "-@Lx" is -@L and "-sr" is -s); the table
// then says whether the program reading it takes that option. A program
// reads its command line word by word through `OptionReader::read`, which
// fills the Options and the CommandWords exactly as kivo fills them, and
// says "not mine" for a word that is none of the table's (a program's own
// words, such as kivoconv's "--to-jsonl", are read by the program itself,
// which then calls `skip`).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "options/options.h"

namespace kivo {

// The programs that read option words through this reader: bits of
// OptionEntry::programs.
enum class Program : uint8_t {
  Kivo = 1,
  Kivocheck = 2,
  Kivoconv = 4,
};

// Every option word that some program takes.
enum class OptionKind : uint8_t {
  StdinName,      // -D <name>
  TagMode,        // -T
  Completion,     // -f <name>
  Mark,           // -@ <s>
  MarkFormFeed,   // -@L
  Separator,      // -, <c>
  SeparatorTab,   // -,I
  Address,        // -a<l><f> [<s1> [<s2>]]
  Keyword,        // -k <s>, -kk <s>
  KeyWildcard,    // -kw
  KeyNumeric,     // -kn
  Search,         // -K <s>
  Format,         // -e <s>
  Comments,       // -c
  Sort,           // -s
  Reverse,        // -r
  Invert,         // -u
  DedupeByLine,   // -dl
  DedupeByField,  // -df
  Index,          // -i
  Overwrite,      // -o
  Help,           // -h
  MacroHelp,      // -h2
  FindingsJson,   // --format=json
};

// One row of the table: the option, as its messages spell it, and the
// programs that take it.
struct OptionEntry {
  OptionKind kind;
  const char* spelling;
  uint8_t programs;  // Program bits
  bool takes(Program p) const { return (programs & static_cast<uint8_t>(p)) != 0; }
};

// The row of `kind`.
const OptionEntry& option_entry(OptionKind kind);

// The option a word names by kivo's rule, whichever program reads it; none
// for a word that names no option (e.g. "-x", "-@x", "-", "--to-jsonl").
std::optional<OptionKind> option_kind(const char* word);

// How a program reads the words that are text values (every value but a
// file name): as they are, or converted by the character set rule. A
// converted word is kept by the implementation for the whole run.
class ValueWords {
 public:
  // The word as text; null when it must be converted and cannot be.
  virtual char* text(char* word) = 0;
  // The same for a format, whose file names stay as given.
  virtual char* format(char* word) = 0;
  // The first word converted on a guess, or null.
  virtual const char* guessed() const = 0;

 protected:
  ~ValueWords() = default;
};

// ValueWords over any class with convert, convert_format and guessed (the
// character set rule's value conversion at the edge of the system).
template <typename Conversion>
class ValueWordsOf final : public ValueWords {
 public:
  explicit ValueWordsOf(Conversion& c) : c_(c) {}
  char* text(char* word) override { return c_.convert(word); }
  char* format(char* word) override { return c_.convert_format(word); }
  const char* guessed() const override { return c_.guessed(); }

 private:
  Conversion& c_;
};

// What the words say beside the Options.
struct CommandWords {
  bool tag_mode = false;                  // -T
  bool address_read = false;              // an -a word was read
  bool findings_json = false;             // --format=json
  std::optional<std::string> stdin_name;  // the -D word, converted and upper-cased
  // The last format (-e) was converted from UTF-8, so the names inside its
  // "$[...]" are the bytes typed, each up to the first "]".
  bool format_names_as_given = false;
  const char* guessed_value = nullptr;  // the first value converted on a guess, as given
  const char* bad_value = nullptr;      // the value that could not be converted, as given
};

// The result of reading one word.
enum class WordResult {
  Read,       // the word and its values are read; the reader stands after them
  NotMine,    // names no option of the table; the reader stands on it
  NotTaken,   // an option this program does not take (see `kind`); the reader stands on it
  Exhausted,  // its value ran past the last word: the reader stands after every word
  BadValue,   // a value could not be converted (CommandWords::bad_value)
  Help,       // -h
  MacroHelp,  // -h2
};

class OptionReader {
 public:
  // Reads argv[1] on for `program`. `values` may be null: every value is
  // then taken as it is. The Options passed to `read` hold STDIN_REDIRECTED
  // already when standard input is redirected (-D reads a value only then).
  OptionReader(Program program, int argc, char** argv, ValueWords* values);

  // Returns true iff a word is left and it begins with "-".
  bool more_options() const { return i_ < argc_ && argv_[i_][0] == '-'; }
  // REQUIRES: a word is left.
  const char* word() const { return argv_[i_]; }
  // Index of the word the reader stands on (argc after the last).
  int index() const { return i_; }
  // Steps past a word the program read itself.
  void skip() { ++i_; }
  // The option of the last word read, NotTaken included.
  OptionKind kind() const { return kind_; }

  // REQUIRES: more_options(). Reads the word the reader stands on, and the
  // value words that option takes, into *o and *c as kivo reads them.
  WordResult read(Options* o, CommandWords* c);

 private:
  void apply(Options* o, CommandWords* c);
  void read_address(Options* o);
  char* next();
  const char* value();
  const char* name_value();
  char* checked(char* w, char* c);

  Program program_;
  int argc_;
  char** argv_;
  ValueWords* values_;
  int i_ = 1;
  OptionKind kind_ = OptionKind::Help;
  bool exhausted_ = false;
  const char* bad_value_ = nullptr;
};

}  // namespace kivo
