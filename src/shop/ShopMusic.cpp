/*
 * Picks one of the mixer's two fades by the inShop flag, giving the same speed for both of its
 * arguments; without a mixer it returns after a debug line.
 */
#include "shop/ShopMusic.h"

#include <spdlog/spdlog.h>

#include "engine/core/Device.h"
#include "screens/SoundMix.h"

namespace shop {

namespace {
constexpr float kFadeSpeed = 20;  ///< dB per second
}

void fadeShopMusic(engine::Device& device, bool inShop) {
  screens::SoundMix* mix = screens::SoundMix::of(device);
  if (!mix) {
    device.log().debug("Shop: no sound mixer in this scene to fade to the {}", inShop ? "soundtrack" : "game-play sound");
    return;
  }
  if (inShop) mix->fadInSoundTrack(kFadeSpeed, kFadeSpeed);
  else mix->fadInGamePlay(kFadeSpeed, kFadeSpeed);
}

}  // namespace shop
