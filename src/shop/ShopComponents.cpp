#include "shop/ShopComponents.h"

#include "engine/core/Scene.h"
#include "shop/CarShopTrigger.h"
#include "shop/CarShowroomModels.h"
#include "shop/ClothesEnterShopTrigger.h"
#include "shop/PopUpBuy.h"
#include "shop/ShopScreens.h"
#include "shop/TarvexProductsManager.h"
#include "shop/carShopExit.h"
#include "shop/zelvanGetMoreCoins.h"

namespace shop {

void registerShopComponents() {
  engine::ComponentTypes::add<PopUpBuy>();
  engine::ComponentTypes::add<TarvexProductsManager>();
  engine::ComponentTypes::add<zelvanGetMoreCoins>();
  engine::ComponentTypes::add<ShopScreens>();
  engine::ComponentTypes::add<ClothesEnterShopTrigger>();
  engine::ComponentTypes::add<CarShopTrigger>();
  engine::ComponentTypes::add<carShopExit>();
  engine::ComponentTypes::add<CarShowroomModels>();
}

}  // namespace shop
