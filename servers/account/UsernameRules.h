#pragma once
// Which usernames the server accepts for a claim: 1 to 12 ASCII letters and digits. "Guest" (in
// any letter case) is reserved: the client never syncs a player of that name.
#include <string>
#include <string_view>

namespace accountserver {

constexpr size_t kMaxUsernameLength = 12;

bool isAcceptableUsername(std::string_view name);

// A name as it may go into a log line: itself when acceptable, otherwise only its length (a
// client may send any bytes, line breaks included).
std::string loggable(std::string_view name);

}  // namespace accountserver
