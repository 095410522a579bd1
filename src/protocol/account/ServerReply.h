#pragma once
// The short reply texts of the game-server socket (after decryption). Their meaning depends on
// the request they answer; every other reply to a fetch is a UserInformationSerializable.
#include <string_view>

namespace account::reply {

// createUser (reqID 2)
inline constexpr std::string_view kClaimed = "1";
inline constexpr std::string_view kTaken = "0";
inline constexpr std::string_view kInvalidName = "2";  ///< not 1 to 12 ASCII letters and digits, or reserved
inline constexpr std::string_view kClaimFailed = "3";  ///< the server could not decide (database error)

// getPlayerData and syncPlayerDataGet (reqID 1)
inline constexpr std::string_view kServerError = "0";
inline constexpr std::string_view kInPlayElsewhere = "2";  ///< the username is in play on another connection
inline constexpr std::string_view kNoSuchPlayer = "3";     ///< nothing stored under that username

// roomTicket (reqID 3): the ticket itself (it holds a '.', no short code does), or
// kServerError, or kRefused when msg is not the player this connection holds in play
inline constexpr char kTicketMark = '.';

// syncPlayerDataSet (reqID 0); kServerError as above
inline constexpr std::string_view kStored = "1";
inline constexpr std::string_view kRefused = "2";       ///< not this connection's username, or banned
inline constexpr std::string_view kTryAgainLater = "3";  ///< the record changed on the server (rubies credited) since it was fetched

}  // namespace account::reply
