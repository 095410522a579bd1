#pragma once
// The ruby packs sold for real money, as consumable store products: the pack's id (also its
// generic product id), the rubies it gives, and its id in each store ("100diamonds" is sold as
// "100diamonds1"; the two smallest packs are not sold on the App Store). The game shows and buys
// them; brakora-account credits a receipt with the rubies of the store product it names, never
// with an amount the game sends.
#include <array>
#include <cstdint>
#include <string_view>

namespace account {

struct RubyPack {
  std::string_view id;          ///< kProductID…: "100diamonds"
  int32_t rubies;
  std::string_view googlePlay;  ///< kProductNameGooglePlay…
  std::string_view apple;       ///< kProductNameApple…; empty: not sold there
};

inline constexpr std::array<RubyPack, 14> kRubyPacks{{
    {"1diamond", 1, "1diamond", ""},
    {"2diamonds", 2, "2diamonds", ""},
    {"15diamonds", 15, "15diamonds", "15diamonds"},
    {"30diamonds", 30, "30diamonds", "30diamonds"},
    {"50diamonds", 50, "50diamonds", "50diamonds"},
    {"100diamonds", 100, "100diamonds1", "100diamonds1"},
    {"125diamonds", 125, "125diamonds", "125diamonds"},
    {"250diamonds", 250, "250diamonds1", "250diamonds1"},
    {"280diamonds", 280, "280diamonds", "280diamonds"},
    {"560diamonds", 560, "560diamonds", "560diamonds"},
    {"610diamonds", 610, "610diamonds", "610diamonds"},
    {"1220diamonds", 1220, "1220diamonds", "1220diamonds"},
    {"1320diamonds", 1320, "1320diamonds", "1320diamonds"},
    {"2640diamonds", 2640, "2640diamonds", "2640diamonds"},
}};

// The pack of a generic id, or null.
constexpr const RubyPack* rubyPack(std::string_view id) {
  for (const RubyPack& p : kRubyPacks)
    if (p.id == id) return &p;
  return nullptr;
}

// The pack a store product id of either store sells, or null.
constexpr const RubyPack* rubyPackOfStoreId(std::string_view storeId) {
  if (storeId.empty()) return nullptr;
  for (const RubyPack& p : kRubyPacks)
    if (p.googlePlay == storeId || p.apple == storeId) return &p;
  return nullptr;
}

}  // namespace account
