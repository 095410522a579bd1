#pragma once
// Registers the shop's component types for content descriptions (the town's shops, buy pop-up,
// coin packs and the showroom's cars).
namespace shop {

void registerShopComponents();

}  // namespace shop
