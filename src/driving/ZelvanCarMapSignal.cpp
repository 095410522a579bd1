#include "rooms/ZelvanCarMapSignal.h"

#include <nlohmann/json.hpp>

#include "engine/core/Device.h"
#include "engine/core/GameObject.h"
#include "engine/render/ContentValues.h"
#include "engine/render/Renderer.h"
#include "engine/render/TextMesh.h"
#include "platform/realtime/NetworkView.h"
#include "platform/realtime/Player.h"
#include "platform/text/ArabicShaper.h"
#include "rooms/PlayerMapManager.h"
#include "rooms/zelvanNetworkManager.h"

namespace rooms {

void ZelvanCarMapSignal::configure(const nlohmann::json& s) {
  isCharacterSign = s.value("isCharacterSign", isCharacterSign);
  isCarSign = s.value("isCarSign", isCarSign);
  isUsernameSign = s.value("isUsernameSign", isUsernameSign);
  auto textures = [&](const char* key, std::vector<std::shared_ptr<engine::Texture>>& into) {
    if (!s.contains(key)) return;
    into.clear();
    for (const auto& path : s[key]) into.push_back(engine::textureFromContent(device(), path.get<std::string>()));
  };
  textures("signalTexturesLocalPlayer", signalTexturesLocalPlayer);
  textures("signalTexturesOtherPlayers", signalTexturesOtherPlayers);
}

void ZelvanCarMapSignal::start() {
  rend = getComponent<engine::Renderer>();
  characterMapUsernameTextMeshComponent = getComponent<engine::TextMesh>();
  currentNetworkView = gameObject().getComponentInParent<realtime::NetworkView>();
  networkManager = zelvanNetworkManager::instance(device());
  const realtime::NetworkView* view = currentNetworkView.get();
  if (isUsernameSign) {
    if (engine::TextMesh* label = characterMapUsernameTextMeshComponent.get()) {
      const realtime::Player* owner = view ? view->owner() : nullptr;
      label->text = owner ? platform::text::ArabicShaper::fix(owner->nickname) : std::string();
    }
    return;
  }
  const bool mine = view && view->isMine();
  const auto& icons = mine ? signalTexturesLocalPlayer : signalTexturesOtherPlayers;
  if (engine::Renderer* r = rend.get(); r && !icons.empty() && r->material) r->material->texture = icons.front();
  // The local player's icons lie a little nearer the map camera: on top where others' cover them.
  if (mine) transform().setLocalPosition(transform().localPosition() + engine::Vec3{0, kLocalLift, 0});
}

void ZelvanCarMapSignal::lateUpdate() {
  // After the frame's physics steps, so that the marker lies flat as the car is drawn, not as it
  // was before the last step.
  if (!PlayerMapManager::shared(device()).isMapOn) return;
  const engine::Renderer* r = rend.get();
  if (!r || !r->enabled() || !gameObject().activeInHierarchy()) return;
  const PlayerMapManager* map = PlayerMapManager::instance(device());
  if (!map || map->mapSize() <= 0) return;
  fitToMap(map->mapSize());
}

void ZelvanCarMapSignal::fitToMap(float S) {
  engine::Transform& t = transform();
  TextScaleVector3 = t.localScale();
  auto lieFlat = [&] { t.setEulerAngles({faceTopVector3.x, t.eulerAngles().y, faceTopVector3.z}); };
  if (isCharacterSign) {
    if (S <= kLabelZoom) {
      TextScaleVector3.x = TextScaleVector3.z = 0;
    } else {
      lieFlat();
      TextScaleVector3.x = S / 10;
      TextScaleVector3.z = S / 5;
    }
  } else if (isUsernameSign) {
    if (S <= kLabelZoom) {
      t.setEulerAngles({90, faceTopVector3.y, faceTopVector3.z});
      TextScaleVector3.x = TextScaleVector3.y = S * 0.5f;
    } else {
      TextScaleVector3.x = TextScaleVector3.y = 0;
    }
  } else {
    lieFlat();
    TextScaleVector3.x = TextScaleVector3.z = S / 15;
  }
  t.setLocalScale(TextScaleVector3);
}

}  // namespace rooms
