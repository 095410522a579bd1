// The audio system on a real SDL output (the dummy driver), which mixes on its own thread.
#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "support/TestSupport.h"

using namespace engine;

TEST(AudioOutputTest, ARealOutputPlaysOnItsOwnThreadAndEndsTheClip) {
  // SDL's dummy driver: a real output device that plays into nothing, on its own thread.
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  testsupport::TempDir dir;
  DeviceOptions o;
  o.dataDir = dir.path();
  o.headless = false;
  Device device(std::move(o));
  AudioSystem& audio = AudioSystem::of(device);
  ASSERT_TRUE(audio.hasOutput());
  auto* source = device.world().createObject("speaker")->addComponent<AudioSource>();
  source->clip = AudioClip::tone("beep", 880, 0.15f);
  source->play();
  EXPECT_TRUE(source->isPlaying());
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (source->isPlaying() && std::chrono::steady_clock::now() < until) {
    device.frame();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_FALSE(source->isPlaying()) << "the output thread played it to its end";
  device.shutdown();
  EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
}
