/*
 * Loads the catalog prices and judges whether a client's record can have grown out of the stored
 * one. The plain comparisons come first, then the coin limit, which adds up stored coins, possible
 * earnings, exchanged rubies and the cost of new products. The first check that fails supplies the
 * reason; an empty result means the record may stand. Nothing is changed or stored here.
 */
#include "servers/account/StoreBounds.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <set>
#include <stdexcept>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "protocol/account/Earnings.h"

namespace accountserver {

namespace earnings = account::earnings;

Prices Prices::fromFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read the catalog " + file.string());
  Prices p;
  try {
    // `at` and `get` throw on a missing field or a wrong type, so one malformed product fails the
    // whole load instead of being left out. If an id is listed twice, the later price wins.
    const auto doc = nlohmann::json::parse(in);
    for (const auto& product : doc.at("products"))
      p.byId[product.at("id").get<std::string>()] = product.at("price").get<int64_t>();
  } catch (const nlohmann::json::exception& e) {
    throw std::runtime_error("the catalog " + file.string() + " does not read: " + e.what());
  }
  if (p.byId.empty()) throw std::runtime_error("the catalog " + file.string() + " lists no products");
  return p;
}

namespace {
// Splits at commas, dropping empty pieces and repeats: ",a,,b,a" gives {a, b}. A product listed
// twice in a store is therefore charged once.
std::set<std::string> ids(const std::string& list) {
  std::set<std::string> out;
  size_t start = 0;
  while (start <= list.size()) {
    const size_t comma = list.find(',', start);
    const std::string id = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    if (!id.empty()) out.insert(id);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return out;
}
}  // namespace

std::optional<std::string> storeOutOfBounds(const PlayerRecord& basis, const account::UserInformationSentSerializable& s,
                                            double now, const Prices& prices) {
  if (s.coin < 0 || s.ruby < 0 || s.driftMax < 0)
    return fmt::format("a negative total (coin {}, ruby {}, driftMax {})", s.coin, s.ruby, s.driftMax);
  if (s.rep != basis.rep) return fmt::format("rep {} where the server holds {} (only the server changes it)", s.rep, basis.rep);
  // NaN compares false with both limits, so it has to be ruled out separately. An unchanged kick
  // time passes.
  if (!std::isfinite(s.lastTimeKicked) || s.lastTimeKicked < basis.lastTimeKicked ||
      s.lastTimeKicked > now + kClockSlackSeconds)
    return fmt::format("lastTimeKicked {} is no time between the last kick ({}) and now", s.lastTimeKicked,
                       basis.lastTimeKicked);
  if (s.ruby > basis.ruby)
    return fmt::format("rubies rise from {} to {} (only receipts credit rubies)", basis.ruby, s.ruby);

  // What was bought since: products of the catalog, each at its price.
  int64_t due = 0;
  const std::set<std::string> had = ids(basis.boughtProducts);
  for (const std::string& id : ids(s.boughtProducts)) {
    if (had.count(id)) continue;
    auto price = prices.byId.find(id);
    if (price == prices.byId.end()) return fmt::format("bought product {} is not in the catalog", id);
    due += price->second;
  }

  // A clock that was set back counts as no time passed, which still leaves the slack: 5 s since
  // the last store gives 15 s.
  const double seconds = std::max(0.0, now - basis.storedAt) + kEarningSlackSeconds;
  const auto earnable = static_cast<int64_t>(std::ceil(kEarningHeadroom * earnings::maxCoinsPerSecond() * seconds));
  // Not negative, because a rise in rubies was refused above. Widening to 64 bits before the
  // arithmetic keeps large totals from overflowing.
  const int64_t exchanged = int64_t{earnings::kCoinsPerRuby} * (int64_t{basis.ruby} - s.ruby);
  // With 1000 coins stored, 200 earnable, 300 from rubies and 500 due for products, at most 1000
  // may remain.
  const int64_t most = int64_t{basis.coin} + earnable + exchanged - due;
  if (s.coin > most)
    return fmt::format("coins {} where at most {} can be had ({} stored, {} from {:.0f} s of drifting, {} for rubies, "
                       "{} paid for new products)",
                       s.coin, most, basis.coin, earnable, seconds, exchanged, due);

  const auto scorable = static_cast<int64_t>(std::ceil(kEarningHeadroom * earnings::maxPointsPerSecond() * seconds));
  if (int64_t{s.driftMax} > int64_t{basis.driftMax} + scorable)
    return fmt::format("best drift {} where at most {} can be scored in {:.0f} s", s.driftMax,
                       int64_t{basis.driftMax} + scorable, seconds);
  return std::nullopt;
}

}  // namespace accountserver
