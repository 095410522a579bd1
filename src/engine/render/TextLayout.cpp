/*
 * Turns a text into shaped lines. The text is cut at its line feeds, each piece goes through
 * wrapParagraph, and the lines are appended to one list in call order, which is their order from
 * top to bottom. Wrapping shapes ever longer candidates until one is too wide; the reading
 * direction decides only from which end of the paragraph the words are taken.
 */
#include "engine/render/TextLayout.h"

#include <algorithm>
#include <string>

#include <hb.h>

#include "engine/base/Utf8.h"

namespace engine {

// Looks from the end for the first character with a script of its own. Spaces, digits and
// punctuation belong to no single script and are skipped, so "abc 12" is decided by its "c"; a
// line with nothing else, or an empty one, counts as left to right.
bool readsRightToLeft(std::string_view line) {
  const std::u32string cps = utf8::decode(line);
  for (auto it = cps.rbegin(); it != cps.rend(); ++it) {
    const hb_script_t script = hb_unicode_script(hb_unicode_funcs_get_default(), *it);
    if (script == HB_SCRIPT_COMMON || script == HB_SCRIPT_INHERITED || script == HB_SCRIPT_UNKNOWN) continue;
    return hb_script_get_horizontal_direction(script) == HB_DIRECTION_RTL;
  }
  return false;
}

namespace {

// Splits one paragraph into lines no wider than `width`, taking words from its reading start.
void wrapParagraph(FontLibrary& fonts, std::string_view paragraph, float size, bool bold, float width,
                   std::vector<ShapedLine>& out) {
  ShapedLine whole = fonts.shape(paragraph, size, bold);
  // A paragraph that fits is kept exactly as given, repeated spaces included.
  if (width <= 0 || whole.width <= width) {
    out.push_back(std::move(whole));
    return;
  }
  std::vector<std::string_view> words;
  size_t start = 0;
  while (start <= paragraph.size()) {
    const size_t space = paragraph.find(' ', start);
    const size_t end = space == std::string_view::npos ? paragraph.size() : space;
    // Runs of spaces leave no empty words, so a wrapped paragraph comes out with single spaces.
    if (end > start) words.push_back(paragraph.substr(start, end - start));
    if (space == std::string_view::npos) break;
    start = space + 1;
  }
  const bool rtl = readsRightToLeft(paragraph);
  if (rtl) std::reverse(words.begin(), words.end());
  std::string current;
  ShapedLine currentShaped;
  for (std::string_view word : words) {
    // Right to left, each further word goes in front to keep display order: "C B A" is taken as A,
    // B, C and grows as "A", "B A", "C B A".
    std::string candidate = current.empty() ? std::string(word)
                            : rtl           ? std::string(word) + " " + current
                                            : current + " " + std::string(word);
    ShapedLine shaped = fonts.shape(candidate, size, bold);
    // The check for an empty line lets a first word that is too wide stand alone instead of
    // pushing a blank line before it.
    if (!current.empty() && shaped.width > width) {
      out.push_back(std::move(currentShaped));
      current = std::string(word);
      currentShaped = fonts.shape(current, size, bold);
    } else {
      current = std::move(candidate);
      currentShaped = std::move(shaped);
    }
  }
  if (!current.empty()) out.push_back(std::move(currentShaped));
}

}  // namespace

TextBlock layOutText(FontLibrary& fonts, std::string_view text, float size, bool bold, float wrapWidth) {
  TextBlock block;
  size_t start = 0;
  while (true) {
    const size_t nl = text.find('\n', start);
    std::string_view line = text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
    // Drops the carriage return of a CRLF line end, which would otherwise be shaped as a
    // character.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    wrapParagraph(fonts, line, size, bold, wrapWidth, block.lines);
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  for (const ShapedLine& l : block.lines) block.width = std::max(block.width, l.width);
  return block;
}

}  // namespace engine
