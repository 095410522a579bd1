#pragma once
// The usernames the server accepts for a claim are the protocol's (protocol/account/UsernameRules.h).
#include <string>
#include <string_view>

#include "protocol/account/UsernameRules.h"

namespace accountserver {

using account::isAcceptableUsername;
using account::kMaxUsernameLength;

// A name as it may go into a log line: itself when acceptable, otherwise only its length (a
// client may send any bytes, line breaks included).
std::string loggable(std::string_view name);

}  // namespace accountserver
