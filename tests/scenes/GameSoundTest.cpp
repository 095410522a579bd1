// The game's sound as a player hears it, rendered headless: the main scene's sound manager with
// the generated clips, a car on the flat ground, and what the mixer plays recorded frame by frame.
// With the sound off there is silence; in the menu the soundtrack fades in; the engine's note
// rises with the car's speed.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "driving/Car_Move.h"
#include "driving/DrivingGround.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/physics/Rigidbody.h"
#include "scenes/MainScene.h"
#include "scenes/PlayerSettingsManager.h"
#include "screens/LandingSceneHolder.h"
#include "screens/SoundManager.h"
#include "support/DeviceFixture.h"

namespace {

constexpr float kFrame = 0.02f;  ///< s

// The loudness of interleaved stereo samples (RMS).
float rms(const std::vector<float>& s, size_t from = 0, size_t to = SIZE_MAX) {
  to = std::min(to, s.size());
  double sum = 0;
  for (size_t i = from; i < to; ++i) sum += static_cast<double>(s[i]) * s[i];
  return to > from ? static_cast<float>(std::sqrt(sum / static_cast<double>(to - from))) : 0.0f;
}

// How often the left channel changes sign, per second: it scales with the playing speed of what
// sounds, whatever the waveform.
float crossingsPerSecond(const std::vector<float>& s, int rate) {
  int n = 0;
  for (size_t i = 2; i < s.size(); i += 2)
    if ((s[i - 2] < 0) != (s[i] < 0)) ++n;
  return static_cast<float>(n) / (static_cast<float>(s.size() / 2) / static_cast<float>(rate));
}

class GameSoundTest : public ::testing::Test, public testsupport::DeviceFixture {
 protected:
  GameSoundTest() {
    menu = world().createObject("Landing");
    menu->setActive(false);
    menu->addComponent<screens::LandingSceneHolder>();
    scenes::MainScene::buildSound(*device)->setActive(true);
    settingsObject = world().createObject("PlayerSettings");
    settings = settingsObject->addComponent<scenes::PlayerSettingsManager>();
    audio = &engine::AudioSystem::of(*device);
    sound = screens::SoundManager::Instance(*device);
  }

  // Plays `seconds` and answers what was heard.
  std::vector<float> listen(float seconds, const std::function<void()>& eachFrame = {}) {
    audio->startRecording();
    for (int i = 0; i < static_cast<int>(seconds / kFrame + 0.5f); ++i) {
      if (eachFrame) eachFrame();
      device->step(kFrame);
    }
    return audio->takeRecording();
  }
  size_t samplesOf(float seconds) const { return 2 * static_cast<size_t>(seconds * static_cast<float>(audio->outputRate())); }

  engine::GameObject* menu = nullptr;
  engine::GameObject* settingsObject = nullptr;
  scenes::PlayerSettingsManager* settings = nullptr;
  engine::AudioSystem* audio = nullptr;
  screens::SoundManager* sound = nullptr;
};

TEST_F(GameSoundTest, TheMenuFadesTheSoundtrackInOverFourSeconds) {
  ASSERT_TRUE(sound && sound->soundTrack && sound->soundTrack->clip);
  ASSERT_GE(sound->trackList.size(), 2u) << "the generated soundtrack holds several tracks";
  menu->setActive(true);
  const std::vector<float> heard = listen(6);
  // Half-second windows: each of the first eight is louder than the one before (20 dB a second
  // is 10 dB a window), then the level holds.
  std::vector<float> windows;
  for (float t = 0; t + 0.5f <= 6; t += 0.5f) windows.push_back(rms(heard, samplesOf(t), samplesOf(t + 0.5f)));
  for (size_t w = 1; w < 8; ++w) EXPECT_GT(windows[w], 1.5f * windows[w - 1]) << "window " << w;
  EXPECT_LT(windows[0], 0.01f * windows[10]) << "the music starts from silence";
  EXPECT_GT(windows[10], 0.01f) << "and ends up clearly heard";
  EXPECT_LT(windows[10], 0.5f) << "without being loud";
}

TEST_F(GameSoundTest, WithTheSoundOffNothingIsHeardAndTheChoiceIsKept) {
  menu->setActive(true);
  listen(5);  // the music is up
  settings->toggleSound();  // the settings window's sound toggle
  const std::vector<float> heard = listen(2);
  ASSERT_FALSE(heard.empty());
  EXPECT_EQ(rms(heard), 0.0f);
  EXPECT_EQ(settings->SOUND_STATE, scenes::PlayerSettingsManager::SOUND_MUTE_STATE);
  EXPECT_EQ(device->settings().getInt(scenes::PlayerSettingsManager::kSoundKey), scenes::PlayerSettingsManager::SOUND_MUTE_STATE);

  settings->toggleSound();
  EXPECT_GT(rms(listen(1)), 0.01f) << "the music comes back";
  EXPECT_EQ(device->settings().getInt(scenes::PlayerSettingsManager::kSoundKey), scenes::PlayerSettingsManager::SOUND_ON_STATE);
}

TEST_F(GameSoundTest, TheEnginesNoteRisesWithTheCarsSpeed) {
  driving::buildDrivingGround(*device);
  engine::GameObject* carObject = driving::placeCar(*device, "MiaMelodic2017_17", {0, 0.05f, 0});
  auto* car = carObject->getComponent<driving::Car_Move>();
  auto* body = carObject->getComponent<engine::Rigidbody>();
  listen(kFrame);
  driving::takeDriverRole(*car);
  sound->fadInGamePlay(20, 20);  // spawned in the town: the game play fades in
  listen(4.5f);
  ASSERT_GT(rms(listen(0.5f)), 0.005f) << "the engine is heard";

  // Speeds of the first gear (below 25 km/h), where the pitch is the speed in m/s over 3.
  struct Case {
    float kmh, pitch;
  };
  std::vector<float> rates;
  for (const Case c : {Case{8, 8 / 3.6f / 3}, Case{16, 16 / 3.6f / 3}, Case{24, 24 / 3.6f / 3}}) {
    SCOPED_TRACE(c.kmh);
    // Half a km/h more: the controller truncates the speed to whole km/h.
    auto hold = [&] { body->setVelocity(carObject->transform().forward() * ((c.kmh + 0.5f) / 3.6f)); };
    listen(0.5f, hold);  // the pitch settles on the speed
    EXPECT_NEAR(car->engineSound->pitch, c.pitch, 0.03f);
    rates.push_back(crossingsPerSecond(listen(1, hold), audio->outputRate()));
  }
  EXPECT_NEAR(rates[1] / rates[0], 2.0f, 0.2f);
  EXPECT_NEAR(rates[2] / rates[0], 3.0f, 0.3f);
}

}  // namespace
