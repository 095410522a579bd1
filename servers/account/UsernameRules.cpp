#include "servers/account/UsernameRules.h"

namespace accountserver {

namespace {
bool isAsciiAlnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
}  // namespace

bool isAcceptableUsername(std::string_view name) {
  if (name.empty() || name.size() > kMaxUsernameLength) return false;
  for (char c : name)
    if (!isAsciiAlnum(c)) return false;
  constexpr std::string_view reserved = "guest";
  if (name.size() == reserved.size()) {
    bool same = true;
    for (size_t i = 0; i < name.size(); ++i) same = same && lower(name[i]) == reserved[i];
    if (same) return false;
  }
  return true;
}

std::string loggable(std::string_view name) {
  if (isAcceptableUsername(name)) return std::string(name);
  return "(" + std::to_string(name.size()) + " bytes that are no username)";
}

}  // namespace accountserver
