#pragma once
// Which usernames a player may claim: 1 to 12 ASCII letters and digits, and not "Guest" (in any
// letter case), which the client never syncs. The server holds every claim to this; the
// username screen checks it before it sends, so a player hears at once what is wrong.
#include <cstddef>
#include <string_view>

namespace account {

inline constexpr size_t kMaxUsernameLength = 12;

// 1 to kMaxUsernameLength ASCII letters and digits.
bool hasUsernameShape(std::string_view name);
// "Guest" in any letter case.
bool isReservedUsername(std::string_view name);
bool isAcceptableUsername(std::string_view name);

}  // namespace account
