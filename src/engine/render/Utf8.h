#pragma once
// UTF-8 helpers for text that is drawn or limited by characters (not bytes). Bad bytes read as
// U+FFFD, one per byte, so a broken text still draws and never reads past its end.
#include <cstddef>
#include <string>
#include <string_view>

namespace engine::utf8 {

std::u32string decode(std::string_view text);
std::string encode(std::u32string_view text);
size_t length(std::string_view text);  ///< code points
// The first `maxChars` code points of text.
std::string truncate(std::string_view text, size_t maxChars);

}  // namespace engine::utf8
