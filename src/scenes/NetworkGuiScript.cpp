#include "scenes/NetworkGuiScript.h"

#include <spdlog/spdlog.h>

#include "engine/core/Device.h"
#include "engine/core/GameObject.h"
#include "engine/gui/Text.h"
#include "platform/browser/SystemBrowser.h"
#include "rooms/AccountLink.h"
#include "screens/CrossRoadsSceneHolder.h"
#include "screens/GameHooks.h"
#include "screens/LandingSceneHolder.h"
#include "screens/UiBuilder.h"
#include "screens/popUpManager.h"
#include "strings/zelvan_strings.h"
#include "strings/zelvan_strings_loader.h"

namespace ui {

void NetworkGuiScript::start() {
  const zelvan_strings& s = zelvan_strings::of(device());
  UiBuilder::setText(chooseRoomButtonTextIphone, s.chooseRoomString);
  UiBuilder::setText(chooseRoomButtonTextIpad, s.chooseRoomString);
  UiBuilder::setText(randomRoomButtonTextIphone, s.nearestRoomString);
  UiBuilder::setText(randomRoomButtonTextIpad, s.nearestRoomString);
  UiBuilder::setText(visitBrakoraOnIphone, s.visitBrakoraOn);
  UiBuilder::setText(visitBrakoraOnIpad, s.visitBrakoraOn);
}

void NetworkGuiScript::enterTown(int32_t gameMode) {
  GameHooks::of(device()).clickSound();
  if (rooms::AccountLink* account = rooms::AccountLink::of(device())) account->setGameMode(gameMode);
  if (engine::GameObject* town = CrossRoadsSceneHolder::GameObjectInstance(device())) town->setActive(true);
  if (engine::GameObject* landing = LandingSceneHolder::GameObjectInstance(device())) landing->setActive(false);
  log().info("landing menu: into the town ({})", gameMode == 1 ? "choose a room" : "nearest room");
}

void NetworkGuiScript::chooseRoomGuiEventButton() { enterTown(1); }

void NetworkGuiScript::randomRoomGuiEventButton() { enterTown(2); }

void NetworkGuiScript::showTutorialView() {
  GameHooks::of(device()).clickSound();
  if (popUpManager* popUps = popUpManager::instance(device())) popUps->enableTutorialView();
}

std::string NetworkGuiScript::pageAddress(const std::string& key, bool arabicPage) const {
  const engine::Config& config = device().config();
  if (arabicPage && zelvan_strings_loader::isArabic(device()) && config.has(key + "_ar"))
    return config.string(key + "_ar");
  return config.string(key);
}

void NetworkGuiScript::openPage(const std::string& key, bool arabicPage) {
  GameHooks::of(device()).clickSound();
  const std::string address = pageAddress(key, arabicPage);
  if (address.empty()) {
    log().warn("landing menu: no address in the configuration for {}", key);
    return;
  }
  platform::SystemBrowser::of(device()).openURL(device(), address);
}

void NetworkGuiScript::ourWebsiteLinkGuiEventButton() { openPage("client.website_url", true); }
void NetworkGuiScript::twitterLinkGuiEventButton() { openPage("client.twitter_url", true); }
void NetworkGuiScript::instagramLinkGuiEventButton() { openPage("client.instagram_url", true); }
void NetworkGuiScript::facebookLinkGuiEventButton() { openPage("client.facebook_url", true); }
void NetworkGuiScript::youTubeLinkGuiEventButton() { openPage("client.youtube_url", false); }

}  // namespace ui
