#pragma once
// What brakora-account keeps of purchases and platform identities, beside the players:
//  - receipts: every credited receipt under its id (the store and its order id), so that one is
//    credited once whichever connection or server node brings it, and a log of every receipt the
//    validation endpoint saw, with what came of it;
//  - platform identities: which username a platform player id is linked to, and the identity
//    proofs seen lately, so that one is not taken twice.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace accountserver {

// One credit to make: the rubies of a genuine receipt for a player.
struct ReceiptCredit {
  std::string receiptId;  ///< "desktop:<order id>": the key of exactly-once
  std::string userName;
  std::string productId;  ///< the store product the receipt names
  int32_t rubies = 0;     ///< what that product gives
  std::string receipt;    ///< the receipt text as it came
  std::string peer;       ///< who sent it (address:port)
  std::string nodeId;     ///< the server node that credits
};

enum class CreditResult {
  Credited,
  AlreadyCredited,  ///< this receipt was credited before (to this or another player)
  NoSuchPlayer,
  Banned,           ///< not credited now; the receipt may come again once the ban is lifted
  TooManyRubies,    ///< the total would pass the largest 32-bit number
};
const char* toString(CreditResult result);

struct CreditOutcome {
  CreditResult result = CreditResult::NoSuchPlayer;
  int32_t ruby = 0;       ///< the player's rubies after the call (when the player exists)
  int64_t revision = 0;   ///< the record's revision after the call
};

// One line of the receipt log.
struct ReceiptSeen {
  double seenAt = 0;      ///< server time (s since 1970)
  std::string userName;   ///< as the message named it
  std::string receiptId;  ///< empty when the receipt was not genuine
  std::string outcome;    ///< "credited", "already credited", or why it was refused
  std::string receipt;
  std::string peer;
  std::string nodeId;
};

// The steps of a credit in the one order every storage follows, inside one transaction: a
// receipt credited before is answered as such before anything else; then the player's row is
// held (so credits and stores of one player take turns), the receipt's id is taken (which fails
// when a credit elsewhere took it first) and the rubies are added, which raises the record's
// revision: a store based on an earlier fetch is then answered "try again".
struct CreditSteps {
  std::function<bool()> creditedBefore;
  struct Player {
    bool banned = false;
    int32_t ruby = 0;
  };
  std::function<std::optional<Player>()> holdPlayer;  ///< none: no such player
  std::function<bool()> takeReceiptId;                ///< false: taken already
  std::function<CreditOutcome()> addRubies;           ///< the totals after
  std::function<void(CreditResult)> log;              ///< the receipt log's line, in the same transaction
};
CreditOutcome creditInOrder(const ReceiptCredit& credit, const CreditSteps& steps);

}  // namespace accountserver
