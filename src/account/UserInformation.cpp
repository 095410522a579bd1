/*
 * Keeps the client's player record in step with the server's. A login overwrites the totals and
 * rebuilds the product lists from id text; play then moves a total and its session change
 * together; a sync lays the session changes over fresh server totals and turns the result into the
 * record that is sent. The session changes are not cleared by a merge, so the caller has to settle
 * them once they are delivered.
 */
#include "account/UserInformation.h"

#include <spdlog/spdlog.h>

#include "catalog/TarvexProduct.h"
#include "catalog/TarvexProducts.h"

namespace account {

UserInformation UserInformation::withUsername(std::string name) {
  UserInformation u;
  u.userName = std::move(name);
  return u;
}

// With 100 coins and no unsynced change, an amount of -30 leaves 70 and -30; a merge with the
// server's 100 then gives 70 again.
void UserInformation::addCoin(int32_t amount) {
  coin += amount;
  coinSession += amount;
}

void UserInformation::addRuby(int32_t amount) {
  ruby += amount;
  rubySession += amount;
}

void UserInformation::copyLoginFields(const UserInformationSerializable& r) {
  timeStamp = r.timeStamp;
  userName = r.userName;
  coin = r.coin;
  ruby = r.ruby;
  rep = r.rep;
  dailyRepsGiveAway = r.dailyRepsGiveAway;
  lastTimeKicked = r.lastTimeKicked;
  isUserBanned = r.isUserBanned;
}

bool UserInformation::isCar(const catalog::TarvexProduct& product) { return product.parentClassName() == "allCars_1"; }

void UserInformation::ensureCar(std::vector<ProductPtr>& products, const catalog::TarvexProducts& registry) {
  for (const auto& p : products)
    if (p && isCar(*p)) return;
  // The first match in registry order wins; a registry without a starter car leaves the list as it
  // was.
  for (const auto& p : registry.list)
    if (p && isCar(*p) && p->productGameobjectStruct.isDefualt) {
      products.push_back(p);
      return;
    }
}

std::vector<UserInformation::ProductPtr> UserInformation::productsFromIds(std::string_view ids,
                                                                        const catalog::TarvexProducts& registry,
                                                                        spdlog::logger* log) {
  std::vector<ProductPtr> out;
  if (ids.empty()) {
    out = registry.starterProducts();
  } else {
    size_t start = 0;
    while (true) {
      const size_t comma = ids.find(',', start);
      // For "a,b" the first id is "a" (comma at 1), then start is 2 and the rest, "b", is the last
      // id. A trailing comma yields one more, empty id, which is looked up like the others.
      const std::string_view id = ids.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
      if (auto product = registry.pList.find(id)) out.push_back(product);
      else if (log) log->error("product is not in the local products list, product ID is {}", id);
      if (comma == std::string_view::npos) break;
      start = comma + 1;
    }
  }
  return out;
}

void UserInformation::copyDriftAndProducts(const UserInformationSerializable& r, const catalog::TarvexProducts* registry,
                                           spdlog::logger& log) {
  driftMax = r.driftMax;
  if (!registry) {
    log.error("No product registry in the scene: the player's product lists stay empty");
    equipedProducts.clear();
    boughtProducts.clear();
    return;
  }
  equipedProducts = productsFromIds(r.equipedProducts, *registry, &log);
  boughtProducts = productsFromIds(r.boughtProducts, *registry, nullptr);
  ensureCar(boughtProducts, *registry);
  ensureCar(equipedProducts, *registry);
}

void UserInformation::mergeServerTotals(const UserInformationSerializable& r) {
  userName = r.userName;
  timeStamp = r.timeStamp;
  coin = r.coin + coinSession;
  ruby = r.ruby + rubySession;
  rep = r.rep + repSession;
  dailyRepsGiveAway = r.dailyRepsGiveAway + dailyRepsGiveAwaySession;
  driftMax = r.driftMax + driftMaxSession;
}

void UserInformation::clampTotals() {
  // Pointers let the loop write into the members themselves; the session changes keep their
  // values.
  for (int32_t* total : {&coin, &ruby, &rep, &driftMax, &dailyRepsGiveAway})
    if (*total < 0) *total = 0;
}

std::string UserInformation::productIds(const std::vector<ProductPtr>& products) {
  std::string ids;
  bool first = true;
  for (const auto& p : products) {
    if (!p) continue;
    // A flag rather than the index decides on the comma, so a null entry at the front leaves no
    // leading comma.
    if (!first) ids += ',';
    ids += p->productID;
    first = false;
  }
  return ids;
}

UserInformationSentSerializable UserInformation::toSent() const {
  UserInformationSentSerializable s;
  s.userName = userName;
  s.coin = coin;
  s.ruby = ruby;
  s.lastTimeKicked = lastTimeKicked;
  s.isUserBanned = false;
  s.rep = rep;
  s.driftMax = driftMax;
  s.equipedProducts = productIds(equipedProducts);
  s.boughtProducts = productIds(boughtProducts);
  return s;
}

}  // namespace account
