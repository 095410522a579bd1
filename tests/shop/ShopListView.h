#pragma once
// Tests of the shop scroll its list to a listed product's cell the way a finger drag would leave
// it, so that the cell can be tapped, and read which product an avatar shows.
#include <algorithm>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/gui/RectTransform.h"
#include "engine/gui/ScrollRect.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"
#include "shop/TarvexProductsManager.h"

namespace shoptest {

// The cell of the listed product with this id, scrolled into view; null when it is not listed.
inline engine::GameObject* scrollToCell(shop::TarvexProductsManager& shop, const std::string& id) {
  for (size_t i = 0; i < shop.categoryProductsList.size(); ++i) {
    if (shop.categoryProductsList[i]->productID != id) continue;
    engine::GameObject* cell = shop.categoryCellArray[i].gameObjectHoldingThisButton.get();
    auto* scroll = shop.categoryListContentView->parent()->getComponent<engine::ScrollRect>();
    const float content = shop.categoryListContentView->getComponent<engine::RectTransform>()->size().y;
    const float view = scroll->viewRect()->size().y;
    const float top = -cell->getComponent<engine::RectTransform>()->anchoredPosition.y;
    scroll->setVerticalNormalizedPosition(std::clamp(1 - (top - 12) / (content - view), 0.0f, 1.0f));
    return cell;
  }
  return nullptr;
}

// The product an avatar's wardrobe item of this sub-category shows (the name of its parts'
// look), or "nothing" when the item is not worn.
inline std::string shownOn(engine::GameObject* avatar, const std::string& subCategory) {
  engine::GameObject* item = avatar ? avatar->find("Wardrobe/" + subCategory) : nullptr;
  if (!item || !item->activeSelf()) return "nothing";
  const auto parts = item->getComponentsInChildren<engine::Renderer>(true);
  return parts.empty() || !parts.front()->material ? "no look" : parts.front()->material->name;
}

}  // namespace shoptest
