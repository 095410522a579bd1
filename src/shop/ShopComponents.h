#pragma once
// Registers the shop's component types for content descriptions (the town's buy pop-up).
namespace shop {

void registerShopComponents();

}  // namespace shop
