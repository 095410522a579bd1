#pragma once
// The shops play the soundtrack: entering one fades the music in and the game-play sound out,
// leaving it fades back (20 dB per second both ways). A scene without a sound mixer logs it.
namespace engine {
class Device;
}

namespace shop {

void fadeShopMusic(engine::Device& device, bool inShop);

}  // namespace shop
