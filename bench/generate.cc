// Writes the benchmark inputs into a folder: Shift-JIS text with CR LF line
// ends whose fields mix kanji, kana (double-byte and half-width) and ASCII.
//
//   S   10 000 records of 2 to 4 short lines (about 0.95 MB), after two
//       comment lines
//   L   10 000 records of about 10 KB each (about 100 MB), no comment lines;
//       the word given with -w stands in a few records only
//   B   an other data file of 10 000 records of 1 or 2 lines
//   T   a tag file of 10 000 lines "S <line>", one for a line of every
//       record of S, in shuffled order
//   S1  the record lines of S alone (one line per record), for sorting
//   G   a tag file of 10 000 lines "S <line>" naming random lines of S,
//       repeats allowed: the records it selects have gaps between them
//   A   one record line of 256 KiB of "a" after the mark
//   V   32 KiB of "a" with one "b" in the middle: the worst value for a
//       search that restarts after each partial match
//
// The output depends only on the fixed seed, so every run writes the same
// bytes.
//
// Usage: generate FOLDER WORD
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr int kRecords = 10000;
constexpr int kWordRecordStep = 1000;  // the search word stands in every 1000th record of L

// splitmix64: small, fast and the same on every machine.
struct Random {
  uint64_t state;
  uint64_t next() {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // 0 <= result < n
  int below(int n) { return static_cast<int>(next() % static_cast<uint64_t>(n)); }
};

// A file written through one large buffer; every failure ends the program.
struct Output {
  FILE* file = nullptr;
  std::string path;
  std::string buf;

  bool open(const std::string& folder, const char* name) {
    path = folder + "/" + name;
    file = fopen(path.c_str(), "wb");
    if (file == nullptr) {
      perror(path.c_str());
      return false;
    }
    return true;
  }
  void add(const std::string& s) {
    buf += s;
    if (buf.size() >= (1u << 20)) drain();
  }
  void drain() {
    if (!buf.empty() && fwrite(buf.data(), 1, buf.size(), file) != buf.size()) {
      perror(path.c_str());
      exit(1);
    }
    buf.clear();
  }
  bool close() {
    drain();
    if (fclose(file) != 0) {
      perror(path.c_str());
      return false;
    }
    return true;
  }
};

const char* const kAsciiWords[] = {
    "alpha", "beta", "gamma", "delta", "Tokyo", "Osaka",  "Kyoto", "Nagoya", "Sapporo",
    "data",  "text", "file",  "club",  "book",  "paper",  "2024",  "1999",   "No.17",
    "tel",   "memo", "ok",    "x",     "ID",    "Mon",    "Tue",   "note",   "a/b",
    "C++",   "v1.2", "(3)",   "#12",   "100%",  "e-mail", "url",   "page",   "vol",
};
constexpr int kAsciiCount = sizeof kAsciiWords / sizeof kAsciiWords[0];

// A JIS level-1 kanji: lead 0x89..0x97, any trail (0x40..0x7E, 0x80..0xFC),
// so trail bytes such as '@' (0x40) and '\' (0x5C) turn up too.
void add_kanji(Random& r, std::string& s) {
  s += static_cast<char>(0x89 + r.below(0x97 - 0x89 + 1));
  int t = 0x40 + r.below(0xFC - 0x40);
  if (t >= 0x7F) ++t;
  s += static_cast<char>(t);
}

void add_hiragana(Random& r, std::string& s) {
  s += '\x82';
  s += static_cast<char>(0x9F + r.below(0xF1 - 0x9F + 1));
}

void add_katakana(Random& r, std::string& s) {
  s += '\x83';
  int t = 0x40 + r.below(0x96 - 0x40);
  if (t >= 0x7F) ++t;
  s += static_cast<char>(t);
}

void add_halfwidth_kana(Random& r, std::string& s) {
  s += static_cast<char>(0xA6 + r.below(0xDF - 0xA6 + 1));
}

// One word of 1 to 4 characters of one kind.
void add_word(Random& r, std::string& s) {
  int kind = r.below(10);
  int n = 1 + r.below(4);
  if (kind < 3) {
    s += kAsciiWords[r.below(kAsciiCount)];
    return;
  }
  for (int i = 0; i < n; ++i) {
    if (kind < 6) {
      add_kanji(r, s);
    } else if (kind < 8) {
      add_hiragana(r, s);
    } else if (kind < 9) {
      add_katakana(r, s);
    } else {
      add_halfwidth_kana(r, s);
    }
  }
}

// Words separated by blanks (now and then a TAB or two spaces) until the line
// holds about `width` bytes. No CR LF.
std::string text_line(Random& r, int width) {
  std::string s;
  while (static_cast<int>(s.size()) < width) {
    if (!s.empty()) {
      int sep = r.below(12);
      s += sep == 0 ? "\t" : sep == 1 ? "  " : " ";
    }
    add_word(r, s);
  }
  return s;
}

// Sort keys: a pool of distinct-looking keys drawn with repeats, so that
// sorting meets equal keys. Every key is well under the 30-byte key limit.
std::vector<std::string> key_pool(Random& r, int n) {
  std::vector<std::string> pool;
  for (int i = 0; i < n; ++i) {
    std::string k;
    int kind = r.below(10);
    if (kind < 4) {
      char code[16];
      snprintf(code, sizeof code, "%c%05d", 'A' + r.below(26), r.below(100000));
      k = code;
    } else if (kind < 7) {
      for (int j = 2 + r.below(3); j > 0; --j) add_kanji(r, k);
    } else if (kind < 9) {
      for (int j = 2 + r.below(4); j > 0; --j) add_hiragana(r, k);
    } else {
      for (int j = 3 + r.below(5); j > 0; --j) add_halfwidth_kana(r, k);
    }
    pool.push_back(k);
  }
  return pool;
}

// "@key name kana city number": the record line, without its CR LF.
std::string record_line(Random& r, const std::vector<std::string>& keys) {
  std::string s = "@" + keys[r.below(static_cast<int>(keys.size()))] + " ";
  for (int j = 2 + r.below(2); j > 0; --j) add_kanji(r, s);
  s += " ";
  for (int j = 3 + r.below(3); j > 0; --j) add_katakana(r, s);
  s += "  ";
  s += kAsciiWords[4 + r.below(5)];
  char number[16];
  snprintf(number, sizeof number, " %d", r.below(100000));
  s += number;
  return s;
}

bool write_small(const std::string& folder, Random& r, const std::vector<std::string>& keys) {
  Output s, s1, t;
  if (!s.open(folder, "S") || !s1.open(folder, "S1") || !t.open(folder, "T")) return false;
  s.add("Bench data: S, records of 2 to 4 short lines\r\n");
  s.add("\x83\x65\x83\x58\x83\x67 \x83\x66\x81\x5B\x83\x5E\r\n");  // "テスト データ"
  int line = 2;
  std::vector<int> tagged;  // one line number per record
  for (int i = 0; i < kRecords; ++i) {
    std::string head = record_line(r, keys) + "\r\n";
    s.add(head);
    s1.add(head);
    int lines = 2 + r.below(3);
    tagged.push_back(line + 1 + r.below(lines));
    line += lines;
    for (int j = 1; j < lines; ++j) s.add(" " + text_line(r, 8 + r.below(25)) + "\r\n");
  }
  // Drawn apart from the rest, so that they stay as they are.
  Random g{20261221};
  Output gaps;
  if (!gaps.open(folder, "G")) return false;
  for (int i = 0; i < kRecords; ++i) gaps.add("S " + std::to_string(1 + g.below(line)) + "\r\n");
  if (!gaps.close()) return false;
  for (int i = kRecords - 1; i > 0; --i) {
    int j = r.below(i + 1);
    int k = tagged[i];
    tagged[i] = tagged[j];
    tagged[j] = k;
  }
  for (int n : tagged) t.add("S " + std::to_string(n) + "\r\n");
  return s.close() && s1.close() && t.close();
}

bool write_large(const std::string& folder, Random& r, const std::vector<std::string>& keys,
                 const char* word) {
  Output l;
  if (!l.open(folder, "L")) return false;
  for (int i = 0; i < kRecords; ++i) {
    std::string record = record_line(r, keys) + "\r\n";
    int word_line = i % kWordRecordStep == kWordRecordStep / 2 ? 1 + r.below(80) : -1;
    for (int j = 1; record.size() < 10000; ++j) {
      std::string text = text_line(r, 60 + r.below(80));
      if (j == word_line) text += std::string(" ") + word;
      record += text + "\r\n";
    }
    l.add(record);
  }
  return l.close();
}

bool write_other(const std::string& folder, Random& r, const std::vector<std::string>& keys) {
  Output b;
  if (!b.open(folder, "B")) return false;
  b.add("Bench data: B, the other data file\r\n");
  for (int i = 0; i < kRecords; ++i) {
    b.add(record_line(r, keys) + "\r\n");
    if (r.below(2) == 0) b.add(" " + text_line(r, 20 + r.below(30)) + "\r\n");
  }
  return b.close();
}

bool write_worst_search(const std::string& folder) {
  Output a, v;
  if (!a.open(folder, "A") || !v.open(folder, "V")) return false;
  a.add("@" + std::string(256 * 1024, 'a'));
  v.add(std::string(16 * 1024 - 1, 'a') + "b" + std::string(16 * 1024, 'a'));
  return a.close() && v.close();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: generate FOLDER WORD\n");
    return 2;
  }
  std::string folder = argv[1];
  Random r{20260101};
  std::vector<std::string> keys = key_pool(r, 4000);
  if (!write_small(folder, r, keys)) return 1;
  if (!write_other(folder, r, keys)) return 1;
  if (!write_large(folder, r, keys, argv[2])) return 1;
  if (!write_worst_search(folder)) return 1;
  return 0;
}
