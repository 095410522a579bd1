/*
 * Makes PopUpBuy known to engine::ComponentTypes; no other type is added here.
 */
#include "shop/ShopComponents.h"

#include "engine/core/Scene.h"
#include "shop/PopUpBuy.h"

namespace shop {

void registerShopComponents() { engine::ComponentTypes::add<PopUpBuy>(); }

}  // namespace shop
