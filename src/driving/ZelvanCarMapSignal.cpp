#include "driving/ZelvanCarMapSignal.h"

#include <cmath>

#include <glm/trigonometric.hpp>
#include <nlohmann/json.hpp>

#include "driving/TouchCamera.h"
#include "driving/TownWindows.h"
#include "engine/core/Device.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/ContentValues.h"
#include "engine/render/Renderer.h"
#include "engine/render/TextMesh.h"
#include "platform/realtime/NetworkView.h"
#include "platform/realtime/Player.h"
#include "platform/text/ArabicShaper.h"

namespace driving {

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
  restRotation_ = transform().localRotation();
  rend = getComponent<engine::Renderer>();
  characterMapUsernameTextMeshComponent = getComponent<engine::TextMesh>();
  currentNetworkView = gameObject().getComponentInParent<realtime::NetworkView>();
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
  if (!TownWindows::mapOn(device())) return;
  const engine::Renderer* r = rend.get();
  if (!r || !r->enabled() || !gameObject().activeInHierarchy()) return;
  if (const float S = mapSize(); S > 0) fitToMap(S);
}

float ZelvanCarMapSignal::mapSize() {
  if (!mapTouchCamera) mapTouchCamera = device().world().findObjectOfType<TouchCamera>(true);
  const TouchCamera* touch = mapTouchCamera.get();
  const engine::Camera* camera = touch ? touch->mapCamera.get() : nullptr;
  return camera ? camera->orthographicSize : 0;
}

void ZelvanCarMapSignal::fitToMap(float S) {
  engine::Transform& t = transform();
  TextScaleVector3 = t.localScale();
  // Flat, along the heading the marked car or avatar gives it: where the marker's rest pose (its
  // template's turn on the marked object) points, seen from above. Keeping the marker's own last
  // yaw instead would let the arrow drift off the car's nose each time the car pitches or rolls.
  auto lieFlat = [&] {
    float yaw = t.eulerAngles().y;
    if (const engine::GameObject* marked = gameObject().parent()) {
      const engine::Vec3 nose = marked->transform().rotation() * restRotation_ * engine::axis::forward;
      if (nose.x * nose.x + nose.z * nose.z > 1e-8f) yaw = glm::degrees(std::atan2(nose.x, nose.z));
    }
    t.setEulerAngles({faceTopVector3.x, yaw, faceTopVector3.z});
  };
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

}  // namespace driving
