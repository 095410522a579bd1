#pragma once
// What play pays into a player's record: the drift multipliers (points and coins a second while
// sliding, by the score of the chain) and the ruby exchange. One table for the game, which pays
// it, and for brakora-account, which bounds what a store may add (docs/economy.md derives the
// bound from it).
#include <cstdint>

namespace account::earnings {

struct MultiplierRow {
  float above;          ///< a chain whose score has passed this takes the row
  int pointsPerSecond;  ///< drift score while sliding (the label shows a tenth of it)
  int coinsPerSecond;   ///< coins while sliding
};

// A chain starts here and goes back here when it ends.
inline constexpr MultiplierRow kChainStart{0, 10, 1};
// Once a second a chain takes the first row whose score it has passed. A rise to any row but
// the last is cheered.
inline constexpr MultiplierRow kMultiplierRows[] = {
    {100000, 640, 6}, {50000, 320, 5}, {8000, 160, 4}, {1000, 80, 3}, {100, 40, 2}, {10, 20, 1},
};

inline constexpr int32_t kCoinsPerRuby = 100;  ///< the exchange and the coin packs

constexpr int maxCoinsPerSecond() {
  int most = kChainStart.coinsPerSecond;
  for (const MultiplierRow& r : kMultiplierRows) most = r.coinsPerSecond > most ? r.coinsPerSecond : most;
  return most;
}
constexpr int maxPointsPerSecond() {
  int most = kChainStart.pointsPerSecond;
  for (const MultiplierRow& r : kMultiplierRows) most = r.pointsPerSecond > most ? r.pointsPerSecond : most;
  return most;
}

}  // namespace account::earnings
