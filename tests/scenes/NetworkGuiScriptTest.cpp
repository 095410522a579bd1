// The landing menu: the room buttons choose the matchmaking mode and switch from the menu root to
// the town root; the page links open the configured addresses, the Arabic ones for the Arabic
// interface.
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "platform/browser/SystemBrowser.h"
#include "scenes/NetworkGuiScript.h"
#include "screens/CrossRoadsSceneHolder.h"
#include "screens/LandingSceneHolder.h"
#include "strings/zelvan_strings_loader.h"
#include "support/DeviceFixture.h"
#include "support/TownHarness.h"

class NetworkGuiScriptTest : public ::testing::Test, public testsupport::DeviceFixture {
 protected:
  NetworkGuiScriptTest() {
    auto& config = device->mutableConfig();
    config.set("client.website_url", std::string("https://brakora.example/"));
    config.set("client.website_url_ar", std::string("https://brakora.example/ar/"));
    config.set("client.youtube_url", std::string("https://video.example/brakora"));
    config.set("client.youtube_url_ar", std::string("https://video.example/ar"));
    config.set("client.twitter_url", std::string("javascript:alert(1)"));
    rooms::AccountLink::install(*device, account);
    landing = world().createObject("Landing");
    landing->addComponent<screens::LandingSceneHolder>();
    auto* holder = world().createObject("CrossRoadsSceneHolder");
    holder->setActive(false);
    town = world().createObject("CrossRoads", holder);
    holder->addComponent<screens::CrossRoadsSceneHolder>()->gameObjectLinked = town;
    holder->setActive(true);  // the holder wakes and switches the town off
    menu = landing->addComponent<scenes::NetworkGuiScript>();
  }
  std::vector<std::string>& opened() { return platform::SystemBrowser::of(*device).opened; }

  std::shared_ptr<townsupport::TestAccount> account = std::make_shared<townsupport::TestAccount>();
  engine::GameObject* landing = nullptr;
  engine::GameObject* town = nullptr;
  scenes::NetworkGuiScript* menu = nullptr;
};

TEST_F(NetworkGuiScriptTest, TheRoomButtonsChooseTheModeAndSwitchToTheTown) {
  EXPECT_FALSE(town->activeSelf());
  menu->chooseRoomGuiEventButton();
  EXPECT_EQ(account->mode, 1);
  EXPECT_TRUE(town->activeSelf());
  EXPECT_FALSE(landing->activeSelf());

  landing->setActive(true);
  town->setActive(false);
  menu->randomRoomGuiEventButton();
  EXPECT_EQ(account->mode, 2);
  EXPECT_TRUE(town->activeSelf());
  EXPECT_FALSE(landing->activeSelf());
}

TEST_F(NetworkGuiScriptTest, ThePageLinksOpenTheAddressOfTheInterfacesLanguage) {
  auto& tag = device->global<strings::zelvan_strings_loader::Shared>().choosenLanguage;
  tag = "English";
  menu->ourWebsiteLinkGuiEventButton();
  tag = "Arabic";
  menu->ourWebsiteLinkGuiEventButton();
  menu->youTubeLinkGuiEventButton();  // one page in every language
  menu->facebookLinkGuiEventButton();  // not configured: nothing opens
  menu->twitterLinkGuiEventButton();   // not a web address: refused
  EXPECT_EQ(opened(), (std::vector<std::string>{"https://brakora.example/", "https://brakora.example/ar/",
                                                "https://video.example/brakora"}));
}
