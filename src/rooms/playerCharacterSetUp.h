#pragma once
// Dresses an avatar when its network object is made on a device: every wardrobe item (the
// avatar's child 0, one child per clothing sub-category, named after the sub-category's class)
// is hidden, then
//   - the local player's avatar wears the player record's equipped products (the starter top and
//     bottom, added to the record, when nothing is equipped), and the registry's products are
//     bound to their wardrobe items for the shop;
//   - another player's avatar wears the ids of that player's shared property
//     "equipedProductsString", and is dressed again whenever that key changes (once the local
//     player is spawned). Ids the registry does not know, and products without a wardrobe item
//     (cars), are skipped.
// The text over the avatar's head shows the player's name.
#include <string>

#include "engine/core/Component.h"
#include "platform/realtime/RealtimeListener.h"

namespace engine {
class GameObject;
class TextMesh;
}  // namespace engine
namespace realtime {
class NetworkView;
}

namespace rooms {

class playerCharacterSetUp : public engine::Component,
                             public realtime::NetworkInstantiateListener,
                             public realtime::RealtimeListener {
  ENGINE_COMPONENT(playerCharacterSetUp)
 public:
  static constexpr const char* kEquippedKey = "equipedProductsString";

  engine::Ref<engine::TextMesh> usernameTextmesh;

  engine::GameObject* wardrobe() const;
  void hideWardrobe();
  void dressLocalAvatar();
  // Shows the products of a ","-joined id list on the wardrobe.
  void dressFromIds(const std::string& ids);

  // Settings: "usernameText": path of the head text's object below the avatar.
  void configure(const nlohmann::json& settings) override;
  void awake() override;
  void onDestroy() override;
  void onNetworkInstantiate(realtime::NetworkView& view, const realtime::Player& creator) override;
  void onPlayerPropertiesUpdate(const realtime::Player& player, const realtime::Properties& changed) override;

 private:
  void showName(const std::string& name);
  std::string usernameTextPath_;
  engine::Ref<realtime::NetworkView> view_;
  bool listening_ = false;
};

}  // namespace rooms
