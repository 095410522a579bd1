#pragma once
// The coin packs: a panel that exchanges rubies for coins in three fixed packs (100 coins for 1
// ruby, 1000 for 10, 10000 for 100), and the coin and ruby counters of the game screen. An
// exchange changes the record's totals and their unsynced changes, forces a sync and keeps the
// loading screen up until the game-server client is idle again (15 s at most). With too few
// rubies a pack does nothing.
#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace engine {
class AudioSource;
class CanvasGroup;
class Text;
}  // namespace engine

namespace shop {

class zelvanGetMoreCoins : public engine::Component {
  ENGINE_COMPONENT(zelvanGetMoreCoins)
 public:
  struct Pack {
    int32_t coins, rubies;
  };
  static constexpr Pack kPacks[] = {{100, 1}, {1000, 10}, {10000, 100}};

  // Screen objects (the shop's screens builder sets them).
  engine::Ref<engine::CanvasGroup> getMoreCoinsCanvasGroup;
  engine::Ref<engine::AudioSource> cashingSound;
  engine::Ref<engine::Text> coinsCount, RubyCount;  ///< the panel's counters
  engine::Ref<engine::Text> gameplayCoinTextBox;    ///< the game screen's coin counter
  bool exchangingDiamondsToCoins = false;
  float exchangingDiamondsToCoinsSyncTimer = 0;  ///< s the game-server client has been busy since

  static zelvanGetMoreCoins* instance(engine::Device& device);

  void getMoreCoinGuiEvent();
  // Closes the panel; a forced close (the room's reset) plays no click.
  void exitGetMoreCoin(bool forcedExit);
  void exchange100coinsGuiEventButton();
  void exchange1000coinsGuiEventButton();
  void exchange10000coinsGuiEventButton();
  void getMoreCoins(int32_t coinNum, int32_t diamondNum);
  bool takesInput() const;

  void awake() override;
  void fixedUpdate() override;
  void onDestroy() override;

 private:
  void setMainCamera(bool enabled);
  uint64_t closeListener_ = 0;
};

}  // namespace shop
