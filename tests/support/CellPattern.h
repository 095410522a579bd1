#pragma once
// The translation-line cell pattern on std::regex, as a reference for the hand-written
// tokenizer. ECMAScript has no named groups, so x is group 3, 4 or 6 (whichever took part);
// matches are taken one after another, the search going on one character further after a
// match of zero length. libstdc++'s regex recurses per character: keep lines short.
#include <regex>
#include <string>
#include <vector>

inline std::vector<std::string> cellsByRegex(const std::string& line) {
  static const std::regex pattern(R"re(((((?=[,\r\n]+)))|"(([^"]|"")+)"|([^,\r\n]+)),?)re");
  std::vector<std::string> out;
  size_t pos = 0;
  while (pos < line.size()) {
    std::smatch m;
    const auto flags = pos > 0 ? std::regex_constants::match_prev_avail : std::regex_constants::match_default;
    if (!std::regex_search(line.cbegin() + static_cast<long>(pos), line.cend(), m, pattern, flags)) break;
    const int group = m[3].matched ? 3 : m[4].matched ? 4 : 6;
    out.push_back(m[group].str());
    const size_t start = pos + static_cast<size_t>(m.position(0));
    pos = m.length(0) == 0 ? start + 1 : start + static_cast<size_t>(m.length(0));
  }
  return out;
}
