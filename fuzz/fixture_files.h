// The small files that the whole-program targets find in their scratch
// folder: Shift-JIS data with CR LF line ends and comment lines, a second
// data file under a lower-case name, a format file, a tag file and a folder.
#pragma once

#include <map>
#include <string>

namespace kivo::fuzz {

inline const std::map<std::string, std::string>& fixture_files() {
  static const std::map<std::string, std::string> files = {
      // "books" comment, then records: "@Dune Herbert paperback" and one in
      // Shift-JIS ("@砂の惑星 ハーバート 文庫") with a continuation line.
      {"A.DAT",
       "books of the club\r\n"
       "@Dune    Herbert  paperback\r\n"
       " two copies\r\n"
       "@\x8D\xBB\x82\xCC\x98\x66\x90\xAF \x83n\x81[\x83o\x81[\x83g \x95\xB6\x8C\xC9\r\n"
       "@Solaris Lem      120\r\n"
       "@Ubik,Dick,80\r\n"},
      {"b.dat", "@1 one\r\n@2 two\r\n\x81\r\n@3 \x82\xA0\x82\xA2\r\n"},
      {"FMT", "$f:$n:$N $12. $11L08|$C20$0$m"},
      {"TAGS", "A.DAT 3\r\nb.dat 1\r\nB.DAT 9\r\nbad\r\n"},
      {"STDIN", "#comment\r\n@x 1\r\n@y 2\r\n"},
  };
  return files;
}

}  // namespace kivo::fuzz
