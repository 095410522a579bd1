/*
 * Converts between UTF-8 bytes and code points. decode does all the checking, and length and
 * truncate build on it, so they count each broken byte as one character; append and encode do not
 * check their input.
 */
#include "engine/base/Utf8.h"

namespace engine::utf8 {

std::u32string decode(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    size_t extra = 0;
    // minimum is the smallest value that needs this many bytes; anything below it is an overlong
    // form.
    char32_t cp = 0, minimum = 0;
    if (c < 0x80) {
      out.push_back(c);
      ++i;
      continue;
    } else if ((c >> 5) == 0x6) {
      extra = 1, cp = c & 0x1f, minimum = 0x80;
    } else if ((c >> 4) == 0xe) {
      extra = 2, cp = c & 0x0f, minimum = 0x800;
    } else if ((c >> 3) == 0x1e) {
      extra = 3, cp = c & 0x07, minimum = 0x10000;
    } else {
      out.push_back(0xfffd);
      ++i;
      continue;
    }
    // Checks that the last continuation byte lies inside the text before any is read.
    bool ok = i + extra < s.size();
    for (size_t k = 1; ok && k <= extra; ++k) {
      const auto cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xc0) != 0x80) ok = false;
      else cp = (cp << 6) | (cc & 0x3f);
    }
    if (!ok || cp < minimum || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) {
      out.push_back(0xfffd);
      // Only the first byte is given up and the next is tried afresh: E2 82 41 gives U+FFFD,
      // U+FFFD, 'A'.
      ++i;
      continue;
    }
    out.push_back(cp);
    i += extra + 1;
  }
  return out;
}

void append(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xc0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3f));
  } else if (cp < 0x10000) {
    // U+20AC becomes E2 82 AC: the top 4 bits, then 6, then 6.
    out += static_cast<char>(0xe0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (cp & 0x3f));
  } else {
    out += static_cast<char>(0xf0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3f));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (cp & 0x3f));
  }
}

std::string encode(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t cp : text) append(out, cp);
  return out;
}

size_t length(std::string_view text) { return decode(text).size(); }

std::string truncate(std::string_view text, size_t maxChars) {
  std::u32string cps = decode(text);
  // Text that fits is returned byte for byte, broken parts included; text that is cut is encoded
  // again, with U+FFFD in their place.
  if (cps.size() <= maxChars) return std::string(text);
  cps.resize(maxChars);
  return encode(cps);
}

}  // namespace engine::utf8
