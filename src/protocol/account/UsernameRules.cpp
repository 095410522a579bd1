/*
 * Decides whether a name may be claimed, by length and characters and then against one reserved
 * word. The character tests are plain ASCII ranges, so the locale has no influence.
 */
#include "protocol/account/UsernameRules.h"

namespace account {

namespace {
bool isAsciiAlnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
}  // namespace

bool hasUsernameShape(std::string_view name) {
  if (name.empty() || name.size() > kMaxUsernameLength) return false;
  for (char c : name)
    if (!isAsciiAlnum(c)) return false;
  return true;
}

bool isReservedUsername(std::string_view name) {
  // Must stay in lower case, because only the name's letters are folded before comparing.
  constexpr std::string_view reserved = "guest";
  if (name.size() != reserved.size()) return false;
  for (size_t i = 0; i < name.size(); ++i)
    if (lower(name[i]) != reserved[i]) return false;
  return true;
}

bool isAcceptableUsername(std::string_view name) { return hasUsernameShape(name) && !isReservedUsername(name); }

}  // namespace account
