#pragma once
// The player record's fields, listed once, in the order the fetch answer carries them. Each line
//   X(type, name, serverName, column, carried)
// gives the field's type, its name on the wire and in the game's records, its name in the account
// server's PlayerRecord, its column in the server's players table, and the records that carry it.
// The two wire records (UserInformationSerializable, UserInformationSentSerializable) take their
// field order from it, the server's PlayerRecord its answer to a fetch, the storages the columns
// they load and store; a test holds the schema's players table to it. A record's member of a
// listed field must have the listed type (checked where the list is used).
#include <cstdint>
#include <string>
#include <type_traits>

namespace account {

// Which records carry a field.
enum PlayerRecordCarried : unsigned {
  Fetched = 1,  ///< the record the game server answers a fetch with (UserInformationSerializable)
  Sent = 2,     ///< the record the client sends to be stored (UserInformationSentSerializable)
  Stored = 4,   ///< a column of the players table, and a member of the server's PlayerRecord
  Taken = 8,    ///< a store takes it from the sent record (the name is the key, a ban the server's)
};

// timeStamp: the server's time when it sent the record; lastTimeKicked: the time of the player's
// last paid kick (both s since 1970, the server's clock); isUserBanned: always sent false;
// product lists: product ids joined by ",".
#define ACCOUNT_PLAYER_RECORD_FIELDS(X)                                                                \
  X(double, timeStamp, timeStamp, "", Fetched)                                                        \
  X(std::string, userName, userName, "username", Fetched | Sent | Stored)                             \
  X(int32_t, coin, coin, "coin", Fetched | Sent | Stored | Taken)                                     \
  X(int32_t, ruby, ruby, "ruby", Fetched | Sent | Stored | Taken)                                     \
  X(double, lastTimeKicked, lastTimeKicked, "last_time_kicked", Fetched | Sent | Stored | Taken)      \
  X(bool, isUserBanned, banned, "banned", Fetched | Sent | Stored)                                    \
  X(int32_t, rep, rep, "rep", Fetched | Sent | Stored | Taken)                                        \
  X(int32_t, driftMax, driftMax, "drift_max", Fetched | Sent | Stored | Taken)                        \
  X(int32_t, dailyRepsGiveAway, dailyRepsGiveAway, "daily_reps_give_away", Fetched | Stored)         \
  X(std::string, equipedProducts, equipedProducts, "equiped_products", Fetched | Sent | Stored | Taken) \
  X(std::string, boughtProducts, boughtProducts, "bought_products", Fetched | Sent | Stored | Taken)

// Names a record may use for the listed fields: the wire names, or the server's (PlayerRecord).
enum class PlayerFieldNames { Wire, Server };

// Calls f(name, column, member) for every field carried as `kind`, in the list's order.
template <unsigned kind, PlayerFieldNames names = PlayerFieldNames::Wire, class Self, class F>
void forEachPlayerField(Self& self, F&& f) {
#define ACCOUNT_PLAYER_FIELD(type, name, serverName, column, carried)                              \
  if constexpr (((carried) & kind) != 0) {                                                         \
    if constexpr (names == PlayerFieldNames::Server) {                                             \
      static_assert(std::is_same_v<std::remove_cvref_t<decltype(self.serverName)>, type>, #name); \
      f(#name, column, self.serverName);                                                           \
    } else {                                                                                       \
      static_assert(std::is_same_v<std::remove_cvref_t<decltype(self.name)>, type>, #name);       \
      f(#name, column, self.name);                                                                 \
    }                                                                                              \
  }
  ACCOUNT_PLAYER_RECORD_FIELDS(ACCOUNT_PLAYER_FIELD)
#undef ACCOUNT_PLAYER_FIELD
}

// Copies every field that carries all of `kinds` from a record with the server's names to one with
// the wire names.
template <unsigned kinds, class Wire, class Server>
void copyFromServerNames(Wire& to, const Server& from) {
#define ACCOUNT_PLAYER_FIELD(type, name, serverName, column, carried) \
  if constexpr (((carried) & kinds) == kinds) to.name = from.serverName;
  ACCOUNT_PLAYER_RECORD_FIELDS(ACCOUNT_PLAYER_FIELD)
#undef ACCOUNT_PLAYER_FIELD
}

}  // namespace account
