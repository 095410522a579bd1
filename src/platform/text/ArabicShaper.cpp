#include "platform/text/ArabicShaper.h"

#include <fribidi.h>

#include <numeric>
#include <vector>

#include "engine/base/Utf8.h"

namespace platform::text {

namespace {

// The text's code points, as FriBidi takes them.
std::vector<FriBidiChar> decode(std::string_view s) {
  const std::u32string cps = engine::utf8::decode(s);
  return std::vector<FriBidiChar>(cps.begin(), cps.end());
}

void encode(FriBidiChar c, std::string& out) { engine::utf8::append(out, static_cast<char32_t>(c)); }

bool isDiacritic(FriBidiChar c) {
  return (c >= 0x064B && c <= 0x065F) || c == 0x0670 || (c >= 0x06D6 && c <= 0x06DC) ||
         (c >= 0x06DF && c <= 0x06E4) || c == 0x06E7 || c == 0x06E8 || (c >= 0x06EA && c <= 0x06ED);
}

// Characters that make a line need reordering: right-to-left letters, Arabic digits, and the
// explicit direction controls.
bool needsBidi(const std::vector<FriBidiCharType>& types) {
  for (FriBidiCharType t : types)
    if (FRIBIDI_IS_RTL(t) || FRIBIDI_IS_ARABIC(t) || FRIBIDI_IS_EXPLICIT(t) || FRIBIDI_IS_ISOLATE(t)) return true;
  return false;
}

struct Options {
  bool showDiacritics = true;
  bool useHinduDigits = false;
};

// Applies the options to one line; answers whether anything changed.
bool applyOptions(std::vector<FriBidiChar>& line, Options o) {
  bool changed = false;
  std::vector<FriBidiChar> out;
  out.reserve(line.size());
  for (FriBidiChar c : line) {
    if (!o.showDiacritics && isDiacritic(c)) {
      changed = true;
      continue;
    }
    if (o.useHinduDigits && c >= '0' && c <= '9') {
      c = 0x0660 + (c - '0');
      changed = true;
    }
    out.push_back(c);
  }
  line.swap(out);
  return changed;
}

// Shapes and reorders one line (no line feed in it) as a paragraph of direction `base`
// (FRIBIDI_PAR_ON: from its first strong letter) and appends it in UTF-8.
void layOutLine(std::string_view bytes, FriBidiParType base, Options options, std::string& out) {
  // A carriage return ending the line stays at its end instead of being reordered with it.
  std::string_view tail;
  if (!bytes.empty() && bytes.back() == '\r') {
    tail = bytes.substr(bytes.size() - 1);
    bytes.remove_suffix(1);
  }
  std::vector<FriBidiChar> str = decode(bytes);
  const bool changed = applyOptions(str, options);
  const auto n = static_cast<FriBidiStrIndex>(str.size());
  std::vector<FriBidiCharType> types(str.size());
  fribidi_get_bidi_types(str.data(), n, types.data());
  if (!changed && (base != FRIBIDI_PAR_RTL || n == 0) && !needsBidi(types)) {
    out.append(bytes);
    out.append(tail);
    return;
  }

  std::vector<FriBidiBracketType> brackets(str.size());
  fribidi_get_bracket_types(str.data(), n, types.data(), brackets.data());
  std::vector<FriBidiLevel> levels(str.size());
  FriBidiParType dir = base;
  if (!fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), n, &dir, levels.data())) {
    for (FriBidiChar c : str) encode(c, out);  // out of memory: logical order beats nothing
    out.append(tail);
    return;
  }
  std::vector<FriBidiArabicProp> props(str.size());
  fribidi_get_joining_types(str.data(), n, props.data());
  fribidi_join_arabic(types.data(), n, levels.data(), props.data());

  const FriBidiFlags flags = FRIBIDI_FLAGS_DEFAULT | FRIBIDI_FLAGS_ARABIC;
  std::vector<FriBidiChar> shaped = str;
  fribidi_shape(flags, levels.data(), n, props.data(), shaped.data());
  std::vector<FriBidiStrIndex> map(str.size());
  std::iota(map.begin(), map.end(), 0);
  if (!fribidi_reorder_line(flags, types.data(), n, 0, dir, levels.data(), shaped.data(), map.data())) {
    for (FriBidiChar c : shaped) encode(c, out);  // out of memory: shaped, in logical order
    out.append(tail);
    return;
  }

  for (size_t i = 0; i < shaped.size(); ++i) {
    // A lam-alef ligature leaves a filler where one of its two letters was: drop it.
    if (shaped[i] == FRIBIDI_CHAR_FILL && str[map[i]] != FRIBIDI_CHAR_FILL) continue;
    encode(shaped[i], out);
  }
  out.append(tail);
}

// Lays out every line of `text`; `base` is the direction of each line, or FRIBIDI_PAR_ON for
// each line's own.
std::string layOut(std::string_view text, FriBidiParType base, Options options) {
  std::string out;
  out.reserve(text.size() + text.size() / 2);
  size_t start = 0;
  while (true) {
    const size_t end = text.find('\n', start);
    layOutLine(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start), base,
               options, out);
    if (end == std::string_view::npos) break;
    out += '\n';
    start = end + 1;
  }
  return out;
}

bool isAscii(std::string_view s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

}  // namespace

std::string ArabicShaper::fix(std::string_view text, bool showDiacritics, bool useHinduDigits) {
  if (isAscii(text) && !useHinduDigits) return std::string(text);
  std::vector<FriBidiChar> all = decode(text);
  std::vector<FriBidiCharType> types(all.size());
  fribidi_get_bidi_types(all.data(), static_cast<FriBidiStrIndex>(all.size()), types.data());
  FriBidiParType dir = fribidi_get_par_direction(types.data(), static_cast<FriBidiStrIndex>(all.size()));
  if (dir != FRIBIDI_PAR_RTL) dir = FRIBIDI_PAR_LTR;
  return layOut(text, dir, Options{showDiacritics, useHinduDigits});
}

std::string ArabicShaper::reshapeSentence(std::string_view text) {
  if (isAscii(text)) return std::string(text);
  return layOut(text, FRIBIDI_PAR_ON, Options{});
}

}  // namespace platform::text
