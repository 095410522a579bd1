#pragma once
// Turns logical-order text (as typed or stored) into display form for a renderer that draws
// glyphs strictly left to right and knows nothing of Arabic: letters take their joined
// presentation forms (isolated, initial, medial, final), lam followed by alef becomes one
// lam-alef ligature, and right-to-left runs are reversed (mirrored brackets included), so the
// result reads right when drawn from left to right.
//
// Text without right-to-left letters (Latin, Japanese, digits, punctuation) comes back byte for
// byte as it went in. Invalid UTF-8 in text that does need reordering becomes U+FFFD.
//
// Two entry points:
//  - fix(): the whole-string fix. The paragraph direction is decided once, from the first
//    strong letter of the whole text, and every line is laid out in that direction (lines stay
//    in their order). Options drop the diacritics and turn 0-9 into Arabic-Indic digits.
//    Used for room names, the registration tip and other single display strings.
//  - reshapeSentence(): the line-by-line reshape. Each line takes its own direction from its
//    own first strong letter; diacritics and digits are kept as written. Used for the strings
//    table's defaults and for chat lines, where an Arabic line and a Latin line may follow
//    each other.
// Both are pure functions of their input and safe to call from any thread.
#include <string>
#include <string_view>

namespace platform::text {

class ArabicShaper {
 public:
  // showDiacritics false removes the Arabic harakat (fatha, damma, kasra, shadda, sukun,
  // tanween, the dagger alef and the Quranic marks); useHinduDigits true writes 0-9 as ٠-٩.
  static std::string fix(std::string_view text, bool showDiacritics = true, bool useHinduDigits = false);
  static std::string reshapeSentence(std::string_view text);
};

}  // namespace platform::text
