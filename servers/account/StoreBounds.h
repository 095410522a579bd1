#pragma once
// What a store may change of a player's record, measured against the record as the server last
// stored it (or sent it): coins rise no faster than drifting can pay over the time since that
// store, plus what rubies were exchanged for, less the prices of what was bought; rubies only
// fall (only receipts credit them); the best drift rises no faster than a chain can score; the
// reputation is the server's; the last kick lies between the one before and now. docs/economy.md
// derives the numbers from the drift rules. A player who plays honestly never meets the bound.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>

#include "protocol/account/UserInformationSentSerializable.h"
#include "servers/account/PlayerRecord.h"

namespace accountserver {

// The catalog's prices in coins, by product id (content/catalog/products.json).
struct Prices {
  std::unordered_map<std::string, int64_t> byId;
  // Throws std::runtime_error naming the file when it does not read.
  static Prices fromFile(const std::filesystem::path& file);
};

// The headroom over the fastest honest play, and the seconds added to every interval (the
// client builds its store a moment before the server takes it, and a reply may be slow).
inline constexpr int64_t kEarningHeadroom = 2;
inline constexpr double kEarningSlackSeconds = 10;
inline constexpr double kClockSlackSeconds = 60;  ///< how far past the server's now a kick time may lie

// Why `store` goes beyond what play can have changed since `basis` (stored at basis.storedAt);
// nothing when it stays within. `now` is the server's time (s since 1970).
std::optional<std::string> storeOutOfBounds(const PlayerRecord& basis, const account::UserInformationSentSerializable& store,
                                            double now, const Prices& prices);

}  // namespace accountserver
