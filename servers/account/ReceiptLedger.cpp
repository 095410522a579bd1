/*
 * Walks one receipt credit through the storage's callbacks, ending at the first check that refuses
 * it, and names each outcome for the log.
 */
#include "servers/account/ReceiptLedger.h"

#include <limits>

namespace accountserver {

const char* toString(CreditResult result) {
  switch (result) {
    case CreditResult::Credited: return "credited";
    case CreditResult::AlreadyCredited: return "already credited";
    case CreditResult::NoSuchPlayer: return "no such player";
    case CreditResult::Banned: return "player banned";
    case CreditResult::TooManyRubies: return "too many rubies";
  }
  return "?";
}

CreditOutcome creditInOrder(const ReceiptCredit& credit, const CreditSteps& steps) {
  auto end = [&](CreditOutcome outcome) {
    steps.log(outcome.result);
    return outcome;
  };
  if (steps.creditedBefore()) return end({CreditResult::AlreadyCredited});
  const auto player = steps.holdPlayer();
  if (!player) return end({CreditResult::NoSuchPlayer});
  if (player->banned) return end({CreditResult::Banned, player->ruby});
  // Subtracting from the limit keeps the test itself from overflowing: with 100 rubies to add, a
  // player holding 2147483548 is refused and one holding 2147483547 passes.
  if (player->ruby > std::numeric_limits<int32_t>::max() - credit.rubies)
    return end({CreditResult::TooManyRubies, player->ruby});
  // A refusal here means another credit took the id after the first check, so no rubies are added.
  if (!steps.takeReceiptId()) return end({CreditResult::AlreadyCredited, player->ruby});
  return end(steps.addRubies());
}

}  // namespace accountserver
