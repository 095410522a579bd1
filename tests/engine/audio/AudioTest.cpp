// Mixer levels in dB, what they do to a source's sound, the listener, and clip timing on the
// silent output of a headless device.
#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Scene.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "support/DeviceFixture.h"
#include "support/TestSupport.h"

using namespace engine;

namespace {
// A clip whose every sample is `level`, so the mixed output reads the gain directly.
std::shared_ptr<AudioClip> constant(float level, float seconds) {
  // Mono at 48 kHz, so `constant(0.2f, 0.5f)` holds 24000 samples of 0.2. The cast drops any
  // fraction of a sample.
  return std::make_shared<AudioClip>("dc", 48000, 1, std::vector<float>(static_cast<size_t>(48000 * seconds), level));
}
// Largest absolute sample, so negative swings count too. An empty buffer gives 0, the same as
// silence.
float peak(const std::vector<float>& s) {
  float p = 0;
  for (float v : s) p = std::max(p, std::abs(v));
  return p;
}
}  // namespace

class AudioTest : public ::testing::Test {
 protected:
  // The level starts at 0 dB, which is gain 1, so tests that leave the mixer alone see only the
  // source's and the listener's own factors. The source finds its group by name.
  AudioTest() {
    device = std::make_unique<Device>(testsupport::manualOptions(dir.path()));
    audio = &AudioSystem::of(*device);
    AudioMixer& game = audio->addMixer("gamePlay");
    game.addParameter("gamePlayAudioMixer", 0);
    source = device->world().createObject("speaker")->addComponent<AudioSource>();
    source->outputMixer = "gamePlay";
  }

  // Declared before the device, so it is destroyed after it: the directory object outlives
  // everything the device does while it goes down. The two raw pointers below own nothing and are
  // valid only while the device lives.
  testsupport::TempDir dir;
  std::unique_ptr<Device> device;
  AudioSystem* audio = nullptr;
  AudioSource* source = nullptr;
};

TEST_F(AudioTest, MixerLevelsAreSetAndReadBackByName) {
  AudioMixer& m = *audio->mixer("gamePlay");
  // A value no level here has, so the 0 read back must have been written by getFloat.
  float dB = 99;
  EXPECT_TRUE(m.getFloat("gamePlayAudioMixer", dB));
  EXPECT_EQ(dB, 0);
  EXPECT_TRUE(m.setFloat("gamePlayAudioMixer", -79));
  EXPECT_TRUE(m.getFloat("gamePlayAudioMixer", dB));
  EXPECT_EQ(dB, -79);

  EXPECT_FALSE(m.setFloat("soundTracksAudioMixer", -10)) << "a parameter of the other group";
  dB = 5;
  EXPECT_FALSE(m.getFloat("soundTracksAudioMixer", dB));
  EXPECT_EQ(dB, 5) << "a failed read leaves the value alone";
  EXPECT_EQ(audio->mixer("nope"), nullptr);
  EXPECT_EQ(&audio->addMixer("gamePlay"), &m) << "adding a group again answers the same group";
}

TEST_F(AudioTest, DecibelsBecomeGain) {
  struct Case {
    float dB, gain;
  };
  // Gain is 10^(dB/20): -20 gives 0.1 and -79 gives about 0.000112. At -80 the formula would still
  // give 0.0001, ten times the tolerance, so the last two cases prove that -80 and below are cut
  // to exact silence.
  for (const Case c : {Case{0, 1}, {-6.0206f, 0.5f}, {-20, 0.1f}, {6.0206f, 2}, {-79, 0.000112f}, {-80, 0}, {-120, 0}}) {
    SCOPED_TRACE(c.dB);
    EXPECT_NEAR(decibelsToGain(c.dB), c.gain, 1e-5);
  }
  EXPECT_NEAR(gainToDecibels(0.5f), -6.0206f, 1e-3);
  // Zero has no logarithm; the answer is the same -80 floor that decibelsToGain turns back into 0.
  EXPECT_EQ(gainToDecibels(0), -80);
}

// The factors multiply: at -20 dB the source's 0.5 times the group's 0.1 gives an output gain of
// 0.05, and samples of 0.8 then peak at 0.04. The four rounds use far less than the clip's one
// second, so it can't run out before the last check.
TEST_F(AudioTest, TheGroupLevelScalesWhatTheSourcePlays) {
  source->clip = constant(0.8f, 1);
  source->volume = 0.5f;
  source->play();
  struct Case {
    float dB, gain;
  };
  for (const Case c : {Case{0, 0.5f}, {-6.0206f, 0.25f}, {-20, 0.05f}, {-80, 0}}) {
    SCOPED_TRACE(c.dB);
    audio->mixer("gamePlay")->setFloat("gamePlayAudioMixer", c.dB);
    // Read before the step: outputGain works from the current mixer level, while the mixed sound
    // keeps the old gain until a frame has run.
    EXPECT_NEAR(source->outputGain(), c.gain, 1e-5);
    device->step(0.01f);  // the frame hands the new gain to the output
    const auto out = audio->mixFrames(256);
    EXPECT_NEAR(peak(out), 0.8f * c.gain, 1e-4);
  }
  EXPECT_TRUE(source->isPlaying()) << "a silent group does not stop the source";
}

TEST_F(AudioTest, TheListenerPausesAndScalesEverything) {
  source->clip = constant(1, 1);
  source->play();
  // Volume and pause are kept per device, not on a component: no object in this test carries an
  // AudioListener.
  AudioListener::setVolume(*device, 0.5f);
  device->step(0.01f);
  EXPECT_NEAR(source->outputGain(), 0.5f, 1e-6);
  EXPECT_NEAR(peak(audio->mixFrames(64)), 0.5f, 1e-5);

  AudioListener::setPause(*device, true);
  device->step(0.01f);
  const float at = source->time();
  EXPECT_EQ(source->outputGain(), 0);
  // 4800 frames are 0.1 s at 48 kHz. If the pause only muted the sound, the source's time would
  // move on by that much and the next check would fail.
  EXPECT_EQ(peak(audio->mixFrames(4800)), 0);
  EXPECT_FLOAT_EQ(source->time(), at) << "a paused listener holds the sound where it is";
  EXPECT_TRUE(source->isPlaying());

  AudioListener::setPause(*device, false);
  // No frame runs between the resume and this mix, so lifting the pause must reach the output by
  // itself. The position then moves by 4800 / 48000 = 0.1 s from where it was held.
  audio->mixFrames(4800);
  EXPECT_NEAR(source->time(), at + 0.1f, 1e-3);
}

TEST_F(AudioTest, ClipsEndOnTimeUnlessTheyLoop) {
  source->clip = constant(0.2f, 0.5f);
  source->play();
  // The clip lasts 0.5 s: still playing after 0.4 s, over after 0.6 s.
  device->run(0.4f, 0.02f);
  EXPECT_TRUE(source->isPlaying());
  device->run(0.2f, 0.02f);
  EXPECT_FALSE(source->isPlaying()) << "the silent output keeps time with the frames";

  source->pitch = 2;  // twice as fast
  source->play();
  // At double pitch the 0.5 s clip needs only 0.25 s, so 0.3 s is enough to end it.
  device->run(0.3f, 0.02f);
  EXPECT_FALSE(source->isPlaying());

  source->pitch = 1;
  source->loop = true;
  source->play();
  // Long enough to pass the clip's end twice, at 0.5 s and 1.0 s.
  device->run(1.3f, 0.02f);
  EXPECT_TRUE(source->isPlaying());
  source->stop();
  EXPECT_FALSE(source->isPlaying());
  // Mixed straight after stop() with no frame between, so a stop silences the output at once,
  // unlike a gain change, which waits for the next step.
  EXPECT_EQ(peak(audio->mixFrames(64)), 0);
}

TEST_F(AudioTest, SpatialSourcesFadeWithDistanceToTheListener) {
  auto* ears = device->world().createObject("ears");
  ears->addComponent<AudioListener>();
  source->spatialBlend = 1;
  source->minDistance = 1;
  source->maxDistance = 50;
  struct Case {
    Vec3 at;
    float gain;
  };
  // Full gain inside minDistance, then minDistance / distance, so 10 m gives 0.1 and 49 m gives
  // 1/49. Past maxDistance the gain is 0, where the ratio at 60 m would still give about 0.017. No
  // step is needed after moving the source, as the gain is worked out from the current positions.
  for (const Case c : {Case{{0, 0, 0.5f}, 1}, {{0, 0, 10}, 0.1f}, {{0, 0, 49}, 1 / 49.0f}, {{0, 0, 60}, 0}}) {
    source->transform().setPosition(c.at);
    EXPECT_NEAR(source->outputGain(), c.gain, 1e-5) << c.at.z;
  }
  source->transform().setPosition({5, 0, 0});
  EXPECT_GT(source->pan(), 0.9f) << "a source to the right is heard on the right";
  // The source is still 5 m to the right, where a spatial one would have gain 0.2. With no blend
  // both distance and direction drop out.
  source->spatialBlend = 0;
  EXPECT_EQ(source->outputGain(), 1);
  EXPECT_EQ(source->pan(), 0);
}

TEST_F(AudioTest, GeneratedClipsHaveTheirLengthAndStayInRange) {
  for (const auto& clip : {AudioClip::tone("tone", 440, 0.5f), AudioClip::engineHum("hum", 55, 2),
                           AudioClip::noise("noise", 0.25f), AudioClip::click(), AudioClip::footstep("step", 0.1f, 0.8f)}) {
    SCOPED_TRACE(clip->name());
    EXPECT_GT(clip->frames(), 0u);
    // The upper bound keeps generated sound within full scale; the lower one catches a generator
    // that returns near silence.
    EXPECT_LE(peak(clip->samples()), 1.0f);
    EXPECT_GT(peak(clip->samples()), 0.05f);
  }
  EXPECT_NEAR(AudioClip::tone("t", 440, 0.5f)->length(), 0.5f, 1e-3);
  // The hum loops without a seam: its last sample leads into its first.
  auto hum = AudioClip::engineHum("hum", 55, 2);
  EXPECT_NEAR(hum->samples().back(), hum->samples().front(), 0.05f);
  // A footstep dies away: its last hundredth is far quieter than its start.
  auto step = AudioClip::footstep("step", 0.1f, 0.8f);
  const auto& s = step->samples();
  // Compares the final tenth of the samples with the peak of the whole clip. The cast keeps the
  // iterator offset signed.
  EXPECT_LT(peak({s.end() - static_cast<long>(s.size() / 10), s.end()}), 0.1f * peak(s));
}

TEST_F(AudioTest, TheDeviceHearsFromItsFirstEnabledListenerOnAnActiveObject) {
  World& w = device->world();
  auto* menu = w.createObject("Menu camera")->addComponent<AudioListener>();
  auto* avatar = w.createObject("Avatar")->addComponent<AudioListener>();
  EXPECT_EQ(AudioListener::active(w), menu) << "the first made";
  menu->setEnabled(false);
  EXPECT_EQ(AudioListener::active(w), avatar);
  // Enabled last, yet it is chosen again below: the choice follows the order of creation, not of
  // enabling. Each query sees the change without a frame in between.
  menu->setEnabled(true);
  menu->gameObject().setActive(false);
  EXPECT_EQ(AudioListener::active(w), avatar) << "on an inactive object it hears nothing";
  menu->gameObject().setActive(true);
  EXPECT_EQ(AudioListener::active(w), menu);
  // Takes effect at once, so `menu` must not be used after this line.
  w.destroyImmediate(&menu->gameObject());
  EXPECT_EQ(AudioListener::active(w), avatar);
  avatar->setEnabled(false);
  EXPECT_EQ(AudioListener::active(w), nullptr);
}

TEST_F(AudioTest, ContentNamesClipsOrIsToldWhatIsWrong) {
  const Resources& r = device->resources();
  EXPECT_NEAR(AudioClip::fromContent(r, nlohmann::json::parse(R"({"step": 0.12, "brightness": 0.2})"))->length(), 0.12f, 1e-3);
  EXPECT_NEAR(AudioClip::fromContent(r, nlohmann::json::parse(R"({"tone": 440, "seconds": 0.3})"))->length(), 0.3f, 1e-3);
  // A plain C string becomes a JSON string value here, while the texts in the loop below are
  // parsed, which is why the missing sound carries its own quotes.
  EXPECT_EQ(AudioClip::fromContent(r, "click")->name(), "click");
  // A string that names no sound, an object without a known generator key, and a value that is
  // neither string nor object.
  for (const char* bad : {R"("no/such.wav")", R"({"loud": 3})", "7"}) {
    try {
      AudioClip::fromContent(r, nlohmann::json::parse(bad));
      ADD_FAILURE() << "accepted " << bad;
    } catch (const SceneError& e) {
      // The first character tells the cases apart: a quoted name must be reported as a missing
      // sound, the other two as a malformed clip. An exception of another type isn't caught here
      // and fails the test.
      EXPECT_NE(std::string(e.what()).find(bad[0] == '"' ? "no sound" : "a clip is"), std::string::npos) << e.what();
    }
  }
}
