#pragma once
// Which usernames the server accepts for a claim: 1 to 12 ASCII letters and digits. "Guest" (in
// any letter case) is reserved: the client never syncs a player of that name.
#include <string_view>

namespace accountserver {

constexpr size_t kMaxUsernameLength = 12;

bool isAcceptableUsername(std::string_view name);

}  // namespace accountserver
