/*
 * Renders a page by running groff through `shell`, then maps its dash glyphs to ASCII so that
 * tests can search for options as typed.
 */
#include "support/manual_page.h"

#include "support/e2e.h"

namespace kivo::test {

namespace {

// groff's hyphen and minus glyphs turned back into "-".
std::string plain(std::string text) {
  for (const char* dash : {"\xE2\x80\x90", "\xE2\x80\x91", "\xE2\x88\x92"}) {
    for (size_t at; (at = text.find(dash)) != std::string::npos;) {
      // Each glyph is three bytes in UTF-8: the first becomes "-" and the other two go.
      text[at] = '-';
      text.erase(at + 1, 2);
    }
  }
  return text;
}

}  // namespace

bool have_groff() { return shell({.command = "command -v groff >/dev/null 2>&1"}).status == 0; }

RenderedPage render_manual_page(const std::string& program) {
  ShellResult r = shell({.command = "groff -man -Tutf8 -ww -P-cbou -rHY=0 '" +
                                    std::string(KIVO_SOURCE_DIR) + "/doc/" + program + ".1'"});
  return {plain(r.out), r.err, r.status};
}

}  // namespace kivo::test
