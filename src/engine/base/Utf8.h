#pragma once
// UTF-8 helpers for text that is drawn, shaped or limited by characters (not bytes). A byte that
// does not start a valid sequence (a stray continuation, a cut sequence, an overlong form, a
// surrogate or a value past U+10FFFF) reads as U+FFFD on its own, so a broken text still draws
// and never reads past its end.
#include <cstddef>
#include <string>
#include <string_view>

namespace engine::utf8 {

std::u32string decode(std::string_view text);
std::string encode(std::u32string_view text);
void append(std::string& out, char32_t codePoint);  ///< one code point, encoded, at the end of out
size_t length(std::string_view text);  ///< code points
// The first `maxChars` code points of text.
std::string truncate(std::string_view text, size_t maxChars);

}  // namespace engine::utf8
