/*
 * Dresses an avatar and writes the name over its head as soon as its network object arrives. The
 * local avatar takes its clothes from the account and binds the registry's products to its own
 * wardrobe. Another player's avatar is dressed from the shared id list and then listens for
 * changes of that list. Both paths start from hideWardrobe, so nothing that was visible before
 * remains.
 */
#include "rooms/playerCharacterSetUp.h"

#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

#include "catalog/ProductLook.h"
#include "catalog/TarvexProducts.h"
#include "engine/core/Device.h"
#include "engine/core/GameObject.h"
#include "engine/render/TextMesh.h"
#include "platform/realtime/NetworkView.h"
#include "platform/realtime/RealtimeClient.h"
#include "platform/text/ArabicShaper.h"
#include "rooms/AccountLink.h"
#include "rooms/zelvanNetworkManager.h"

namespace rooms {

namespace {
// The starter bottom and top, worn when nothing is equipped.
constexpr const char* kStarterClothes[] = {"3-1-2-1", "3-6-2-1"};
}  // namespace

void playerCharacterSetUp::configure(const nlohmann::json& s) {
  usernameTextPath_ = s.value("usernameText", usernameTextPath_);
}

void playerCharacterSetUp::awake() {
  if (!usernameTextPath_.empty())
    if (engine::GameObject* text = gameObject().find(usernameTextPath_))
      usernameTextmesh = text->getComponent<engine::TextMesh>();
}

void playerCharacterSetUp::onDestroy() {
  if (listening_)
    if (auto* c = realtime::RealtimeClient::find(device())) c->removeListener(this);
  listening_ = false;
}

engine::GameObject* playerCharacterSetUp::wardrobe() const { return gameObject().child(0); }

void playerCharacterSetUp::hideWardrobe() {
  if (engine::GameObject* w = wardrobe())
    for (engine::GameObject* item : w->children()) item->setActive(false);
}

void playerCharacterSetUp::showName(const std::string& name) {
  if (auto* text = usernameTextmesh.get()) text->text = platform::text::ArabicShaper::fix(name);
}

void playerCharacterSetUp::onNetworkInstantiate(realtime::NetworkView& view, const realtime::Player& creator) {
  view_ = &view;
  hideWardrobe();
  if (view.isMine()) {
    AccountLink* account = AccountLink::of(device());
    showName(account ? account->userName() : creator.nickname);
    dressLocalAvatar();
    return;
  }
  showName(creator.nickname);
  auto it = creator.properties.find(kEquippedKey);
  if (it != creator.properties.end()) {
    try {
      dressFromIds(it->second.asString());
    } catch (const std::exception& e) {
      log().warn("avatar of {}: its clothes cannot be read: {}", creator.nickname, e.what());
    }
  }
  // The local avatar returned earlier, so just the other players' avatars listen; onDestroy takes
  // the listener out again, guided by listening_.
  if (auto* c = realtime::RealtimeClient::find(device())) {
    c->addListener(this);
    listening_ = true;
  }
}

void playerCharacterSetUp::dressLocalAvatar() {
  engine::GameObject* w = wardrobe();
  auto* registry = catalog::TarvexProducts::instance(device());
  if (!w || !registry) return;
  // The registry's clothes are shown on these items from now on (the shop does too): every item
  // of one sub-category shares its wardrobe child.
  for (const auto& product : registry->pList)
    if (engine::GameObject* item = w->findChild(product->parentClassName())) product->productGameobjectStruct.productGameobject = item;

  AccountLink* account = AccountLink::of(device());
  auto* equipped = account ? account->equipedProducts() : nullptr;
  if (equipped && !equipped->empty()) {
    // activateAndChangeMaterial is given the product and no wardrobe item, so the binding loop
    // above has to run first.
    for (const auto& product : *equipped)
      if (product) catalog::ProductLook::activateAndChangeMaterial(*product);
    return;
  }
  for (const char* id : kStarterClothes) {
    auto product = registry->pList.find(id);
    if (!product) continue;
    // The starter clothes go into the record's own lists, so the next time the equipped list is
    // not empty and this loop is not reached.
    if (equipped) equipped->push_back(product);
    if (auto* bought = account ? account->boughtProducts() : nullptr) bought->push_back(product);
    catalog::ProductLook::activateAndChangeMaterial(*product);
  }
}

// Hands the wardrobe item to ProductLook::show instead of binding it to the product: the
// registry's products are bound to the local avatar's items, and another player's clothes must not
// take that binding over.
void playerCharacterSetUp::dressFromIds(const std::string& ids) {
  engine::GameObject* w = wardrobe();
  auto* registry = catalog::TarvexProducts::instance(device());
  if (!w || !registry) return;
  size_t start = 0;
  while (start <= ids.size()) {
    // The last id has no comma after it, so the end is clamped to the length. For
    // "3-1-2-1,3-6-2-1" (15 characters) the first id is 0 to 7, the second starts at 8 and ends at
    // 15, and start becomes 16, which ends the loop.
    const size_t comma = std::min(ids.find(',', start), ids.size());
    if (auto product = registry->pList.find(std::string_view(ids).substr(start, comma - start)))
      if (engine::GameObject* item = w->findChild(product->parentClassName())) catalog::ProductLook::show(*item, *product);
    start = comma + 1;
  }
}

void playerCharacterSetUp::onPlayerPropertiesUpdate(const realtime::Player& player, const realtime::Properties& changed) {
  realtime::NetworkView* view = view_.get();
  if (!view || view->isMine() || !zelvanNetworkManager::shared(device()).playerSpwaned) return;
  // The listener hears the changes of other players as well; those of this avatar's owner are the
  // ones that count.
  if (player.actorId != view->ownerActorId()) return;
  auto it = changed.find(kEquippedKey);
  if (it == changed.end()) return;
  // Hidden only after the key check, so a change of another property, such as "drift", leaves the
  // clothes alone. A null value leaves everything hidden.
  hideWardrobe();
  try {
    if (!it->second.isNull()) dressFromIds(it->second.asString());
  } catch (const std::exception& e) {
    log().warn("avatar of {}: its clothes cannot be read: {}", player.nickname, e.what());
  }
}

}  // namespace rooms
