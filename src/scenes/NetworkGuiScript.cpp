/*
 * Fills the landing menu's captions and answers its buttons. The two room buttons share one path
 * that differs in the mode number alone, and the link buttons share another that turns a
 * configuration key into an address and hands it to the system browser. Lookups that find no
 * account link, town, landing root or pop-up manager are skipped quietly.
 */
#include "scenes/NetworkGuiScript.h"

#include <spdlog/spdlog.h>

#include "engine/core/Device.h"
#include "engine/core/GameObject.h"
#include "engine/gui/Text.h"
#include "platform/browser/SystemBrowser.h"
#include "rooms/AccountLink.h"
#include "screens/ClickSound.h"
#include "screens/CrossRoadsSceneHolder.h"
#include "screens/LandingSceneHolder.h"
#include "screens/UiBuilder.h"
#include "screens/popUpManager.h"
#include "strings/zelvan_strings.h"
#include "strings/zelvan_strings_loader.h"

namespace scenes {

void NetworkGuiScript::start() {
  const strings::zelvan_strings& s = strings::zelvan_strings::of(device());
  screens::UiBuilder::setText(chooseRoomButtonTextIphone, s.chooseRoomString);
  screens::UiBuilder::setText(chooseRoomButtonTextIpad, s.chooseRoomString);
  screens::UiBuilder::setText(randomRoomButtonTextIphone, s.nearestRoomString);
  screens::UiBuilder::setText(randomRoomButtonTextIpad, s.nearestRoomString);
  screens::UiBuilder::setText(visitBrakoraOnIphone, s.visitBrakoraOn);
  screens::UiBuilder::setText(visitBrakoraOnIpad, s.visitBrakoraOn);
}

void NetworkGuiScript::enterTown(int32_t gameMode) {
  screens::ClickSound::play(device());
  // The mode is set before the town root is switched on, so whatever wakes with the town already
  // finds it.
  if (rooms::AccountLink* account = rooms::AccountLink::of(device())) account->setGameMode(gameMode);
  if (engine::GameObject* town = screens::CrossRoadsSceneHolder::GameObjectInstance(device())) town->setActive(true);
  if (engine::GameObject* landing = screens::LandingSceneHolder::GameObjectInstance(device())) landing->setActive(false);
  log().info("landing menu: into the town ({})", gameMode == 1 ? "choose a room" : "nearest room");
}

void NetworkGuiScript::chooseRoomGuiEventButton() { enterTown(1); }

void NetworkGuiScript::randomRoomGuiEventButton() { enterTown(2); }

void NetworkGuiScript::showTutorialView() {
  screens::ClickSound::play(device());
  if (screens::popUpManager* popUps = screens::popUpManager::instance(device())) popUps->enableTutorialView();
}

std::string NetworkGuiScript::pageAddress(const std::string& key, bool arabicPage) const {
  const engine::Config& config = device().config();
  // For the key client.website_url in Arabic this tries client.website_url_ar; without that entry
  // the plain key below serves both languages.
  if (arabicPage && strings::zelvan_strings_loader::isArabic(device()) && config.has(key + "_ar"))
    return config.string(key + "_ar");
  return config.string(key);
}

void NetworkGuiScript::openPage(const std::string& key, bool arabicPage) {
  screens::ClickSound::play(device());
  const std::string address = pageAddress(key, arabicPage);
  // An address that is not configured leaves the button with its click sound and a warning in the
  // log; the browser is not called.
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
// This page has no Arabic variant, so false keeps the lookup on the plain key.
void NetworkGuiScript::youTubeLinkGuiEventButton() { openPage("client.youtube_url", false); }

}  // namespace scenes
