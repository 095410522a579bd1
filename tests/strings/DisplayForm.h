#pragma once
// Test helper: whether a UTF-8 text still holds an Arabic letter in its logical (unshaped) form.
// Hamza (U+0621) does not join and has no contextual forms, so it stays as it is.
#include <string>

inline bool hasUnshapedArabicLetter(const std::string& v) {
  for (size_t i = 0; i + 1 < v.size(); ++i) {
    const auto b0 = static_cast<unsigned char>(v[i]), b1 = static_cast<unsigned char>(v[i + 1]);
    const unsigned cp = ((b0 & 0x1Fu) << 6) | (b1 & 0x3Fu);
    if ((b0 & 0xE0) == 0xC0 && cp >= 0x0622 && cp <= 0x064A) return true;
  }
  return false;
}
