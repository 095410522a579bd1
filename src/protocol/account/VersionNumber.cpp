/*
 * Parses dotted version text into four integers and prints them back; parts not given stay -1 and
 * so rank below any parsed value.
 */
#include "protocol/account/VersionNumber.h"

#include <charconv>

namespace account {

std::optional<VersionNumber> VersionNumber::parse(std::string_view text) {
  VersionNumber v;
  size_t count = 0;
  size_t start = 0;
  for (;;) {
    const size_t dot = text.find('.', start);
    const std::string_view part = text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    // Stops "4..2", a trailing dot and a fifth part before the store below, so parts_ is not
    // indexed past 3.
    if (part.empty() || count == 4) return std::nullopt;
    int value = 0;
    const auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
    // from_chars accepts a leading minus, so "-1" has to be refused here.
    if (part.front() < '0' || part.front() > '9') return std::nullopt;  // no sign
    // Overflow sets ec; trailing characters, as in "2b", leave end short.
    if (ec != std::errc() || end != part.data() + part.size()) return std::nullopt;
    v.parts_[count++] = value;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  if (count < 2) return std::nullopt;
  return v;
}

std::string VersionNumber::toString() const {
  std::string s = std::to_string(parts_[0]) + "." + std::to_string(parts_[1]);
  for (int i = 2; i < 4 && parts_[i] >= 0; ++i) s += "." + std::to_string(parts_[i]);
  return s;
}

}  // namespace account
