#pragma once
// The player record the client holds for the account in use. Totals that play changes (coins,
// rubies, the best drift...) come with their unsynced change since the last sync merge
// (`coinSession` and the like): play changes both by the same amount, and the in-play sync sends
// the server's totals plus these changes. Product lists hold registered products; they travel as
// product ids joined by ",".
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/account/UserInformationSentSerializable.h"
#include "protocol/account/UserInformationSerializable.h"

namespace catalog {
class TarvexProduct;
class TarvexProducts;
}  // namespace catalog
namespace spdlog {
class logger;
}

namespace account {

class UserInformation {
 public:
  using ProductPtr = std::shared_ptr<catalog::TarvexProduct>;

  double timeStamp = 0;      ///< the server's time sent with the record (s since 1970)
  std::string userName;
  int32_t coin = 0;
  int32_t coinSession = 0;   ///< change of `coin` since the last sync merge
  int32_t ruby = 0;
  int32_t rubySession = 0;
  int32_t rep = 0;
  int32_t repSession = 0;
  int32_t driftMax = 0;
  int32_t driftMaxSession = 0;  ///< how far this run's best drift is above `driftMax`
  int32_t dailyRepsGiveAway = 0;
  int32_t dailyRepsGiveAwaySession = 0;
  double lastTimeKicked = 0;  ///< server time of this player's last paid kick (s since 1970)
  bool isUserBanned = false;
  std::vector<ProductPtr> equipedProducts;
  std::vector<ProductPtr> boughtProducts;

  // A fresh record for a username (defaults everywhere else).
  static UserInformation withUsername(std::string name);

  // Changes by play: the total and its unsynced change together.
  void addCoin(int32_t amount);
  void addRuby(int32_t amount);

  // Login: the server's values of everything but the best drift and the product lists.
  void copyLoginFields(const UserInformationSerializable& received);
  // Login: the best drift and both product lists, each list with its defaults and its car.
  void copyDriftAndProducts(const UserInformationSerializable& received, const catalog::TarvexProducts* registry,
                            spdlog::logger& log);

  // In-play sync: the server's totals plus the unsynced changes (the record keeps its own kick
  // time and product lists); then, once the ban test has passed, clampTotals() makes negative
  // totals 0.
  void mergeServerTotals(const UserInformationSerializable& received);
  void clampTotals();

  // What a sync-set sends (isUserBanned always false).
  UserInformationSentSerializable toSent() const;

  // Ids of the products in list order, joined by ",".
  static std::string productIds(const std::vector<ProductPtr>& products);
  // A list from received ids: an empty text gives the starters in registry order; an id the
  // registry does not hold is skipped (logged when `log` is given). Then the list's car is
  // guaranteed (see ensureCar).
  static std::vector<ProductPtr> productsFromIds(std::string_view ids, const catalog::TarvexProducts& registry,
                                                 spdlog::logger* log);
  // Appends the registry's first starter car when the list holds no car.
  static void ensureCar(std::vector<ProductPtr>& products, const catalog::TarvexProducts& registry);
  // A car's class sits directly below "allCars_1".
  static bool isCar(const catalog::TarvexProduct& product);
};

}  // namespace account
