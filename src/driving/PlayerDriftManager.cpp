/*
 * Runs the cheer timers and the multiplier label's pulse, and shares the run's best chain. The
 * paths that configure stores become references in awake, so configure has to come first; awake
 * also starts the repeating publish pass. That pass reads distance, raises the room property and
 * the player record where they lag behind, and asks for a sync.
 */
#include "driving/PlayerDriftManager.h"

#include <cmath>

#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

#include "driving/PlayerAccount.h"
#include "driving/SceneReferences.h"
#include "driving/TownFlags.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Device.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/gui/Text.h"
#include "platform/realtime/RealtimeClient.h"
#include "strings/zelvan_strings.h"

namespace driving {

PlayerDriftManager* PlayerDriftManager::find(engine::Device& device) {
  engine::GameObject* go = device.world().find(kSceneObjectName);
  return go ? go->getComponent<PlayerDriftManager>() : nullptr;
}

void PlayerDriftManager::configure(const nlohmann::json& s) {
  multiplierPath_ = s.value("driftDistanceMultipler", multiplierPath_);
  scorePath_ = s.value("driftDistance", scorePath_);
  cheerPath_ = s.value("cheerSound", cheerPath_);
}

void PlayerDriftManager::awake() {
  if (!multiplierPath_.empty()) {
    driftDistanceMultipler = componentAt<engine::Text>(*this, multiplierPath_, "driftDistanceMultipler");
    if (driftDistanceMultipler) driftMultiplayerTransform = &driftDistanceMultipler->transform();
  }
  if (!scorePath_.empty()) driftDistance = componentAt<engine::Text>(*this, scorePath_, "driftDistance");
  if (!cheerPath_.empty()) cheerSound = componentAt<engine::AudioSource>(*this, cheerPath_, "cheerSound");
  invokeRepeating([this] { manageNetworkUpdates(); }, 1, 15);
}

void PlayerDriftManager::onEnable() {
  const auto& strings = strings::zelvan_strings::of(device());
  motivationStartDrift = strings.encourgnment;
  motivationGoodJob = strings.cheeringOne;
}

void PlayerDriftManager::showMotivationStartDrift() {
  // The two cheers exclude each other: starting one drops the other's flag at once, and the
  // other's timer can then only clear a flag that is already down.
  motivationGoodJobIsShowing = false;
  motivationStartDriftIsShowing = true;
  motivationStartDriftTimer = 2;
}

void PlayerDriftManager::showMotivationGoodJob() {
  motivationStartDriftIsShowing = false;
  motivationGoodJobIsShowing = true;
  motivationGoodJobTimer = 2;
  if (engine::AudioSource* cheer = cheerSound.get()) cheer->play();
}

void PlayerDriftManager::fixedUpdate() {
  const float step = device().time().deltaTime();
  if (driftMultiplayerTransform) {
    const engine::Vec3 s = driftMultiplayerTransform->localScale();
    // x decides for both axes, and the last step is not clamped: a scale of 1.01 with a step of
    // 0.02 ends at 0.99, where the label rests until it is scaled above 1 again.
    if (s.x > 1) {
      newVectorPostion = {s.x - step, s.y - step, 1};
      driftMultiplayerTransform->setLocalScale(newVectorPostion);
    }
  }
  if (motivationStartDriftTimer > 0) motivationStartDriftTimer -= step;
  if (motivationStartDriftTimer <= 0) motivationStartDriftIsShowing = false;
  if (motivationGoodJobTimer > 0) motivationGoodJobTimer -= step;
  if (motivationGoodJobTimer <= 0) motivationGoodJobIsShowing = false;
}

void PlayerDriftManager::manageNetworkUpdates() {
  realtime::RealtimeClient* client = realtime::RealtimeClient::find(device());
  // Outside an active town or without a connection the whole pass is skipped, the player record
  // and the sync included.
  if (!townRootActive(device()) || !client || !client->connected()) return;
  const int32_t best = static_cast<int32_t>(distance);
  const realtime::Properties& mine = client->localPlayer().properties;
  auto it = mine.find("drift");
  // Only raised, and only once the key was published at the room join.
  if (it != mine.end() && it->second.type() == realtime::Value::Type::Int && it->second.asInt() < best) {
    client->setLocalPlayerProperties({{"drift", realtime::Value(best)}});
    log().info("Best drift {} published to the room", best);
  }
  account::UserInformation& record = playerRecord(device());
  // The record's best is the sum of both fields, so only the session part grows. With driftMax
  // 500, driftMaxSession 100 and a distance of 740, 740 beats 600 and the session part becomes
  // 240.
  if (distance > static_cast<float>(record.driftMax) + static_cast<float>(record.driftMaxSession))
    record.driftMaxSession = static_cast<int32_t>(distance - static_cast<float>(record.driftMax));
  // Asked for on each pass that gets this far, whether or not a best was raised.
  syncWhileInGameplay(device(), false);
}

}  // namespace driving
