#pragma once
// The landing menu's room choices, tutorial and page links. Its buttons show once the player is
// authorised (the username screen's network panel). A room button sets the matchmaking mode and
// switches from the menu root to the town root, where the room manager takes over. The page
// links open the maker's pages in the system browser, the Arabic page for the Arabic interface;
// the addresses are settings of the configuration:
//   client.website_url(_ar), client.twitter_url(_ar), client.instagram_url(_ar),
//   client.facebook_url(_ar), client.youtube_url
#include <string>

#include "engine/core/Component.h"

namespace engine {
class Button;
class Text;
}  // namespace engine

namespace scenes {

class NetworkGuiScript : public engine::Component {
  ENGINE_COMPONENT(NetworkGuiScript)
 public:
  engine::Ref<engine::Button> chooseRoomButton, RandomRoomButton;
  // The captions of the two layouts (wide phones and tablets); a layout may be missing.
  engine::Ref<engine::Text> chooseRoomButtonTextIphone, randomRoomButtonTextIphone, visitBrakoraOnIphone;
  engine::Ref<engine::Text> chooseRoomButtonTextIpad, randomRoomButtonTextIpad, visitBrakoraOnIpad;

  void start() override;

  void chooseRoomGuiEventButton();
  void randomRoomGuiEventButton();
  void showTutorialView();
  void ourWebsiteLinkGuiEventButton();
  void twitterLinkGuiEventButton();
  void instagramLinkGuiEventButton();
  void facebookLinkGuiEventButton();
  void youTubeLinkGuiEventButton();

  // The address of a page for the interface's language: `key` + "_ar" for Arabic when the
  // configuration has it (and `arabicPage`), else `key`; empty when neither is set.
  std::string pageAddress(const std::string& key, bool arabicPage) const;

 private:
  void enterTown(int32_t gameMode);
  void openPage(const std::string& key, bool arabicPage);
};

}  // namespace scenes
