// The manual pages under doc/ as a reader sees them: rendered by groff,
// when it is installed, as plain text.
#pragma once

#include <string>

namespace kivo::test {

// groff is installed (the tests of the pages skip without it).
bool have_groff();

struct RenderedPage {
  std::string text;      // plain: no overstriking, no hyphenation, "-" for groff's dashes
  std::string warnings;  // what groff wrote on standard error
  int status = -1;
};

// doc/<program>.1 rendered for a UTF-8 terminal, every warning turned on.
RenderedPage render_manual_page(const std::string& program);

}  // namespace kivo::test
