// The sound's cross-fade on the manual clock: the menu brings the music up and the game play
// down at the callers' speeds, spawning in the town does the reverse, each fade stops at its
// floor or top, a fade asked for while it runs changes nothing, and the music starts at a track's
// beginning each time the menu comes back. The click and a second copy of the manager.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/base/Log.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "screens/ClickSound.h"
#include "screens/ClickingSoundObjectManager.h"
#include "screens/LandingSceneHolder.h"
#include "screens/ScreenComponents.h"
#include "screens/SoundManager.h"
#include "support/DeviceFixture.h"

namespace {

using screens::SoundManager;

class SoundManagerTest : public ::testing::Test, public testsupport::DeviceFixture {
 protected:
  static constexpr float kFrame = 0.02f;  ///< s

  SoundManagerTest() {
    engine::registerAudioComponents();
    screens::registerScreenComponents();
    menu = world().createObject("Landing");
    menu->setActive(false);
    menu->addComponent<screens::LandingSceneHolder>();
  }

  // A sound manager like the game's, with a 40 s music clip of three tracks.
  SoundManager* makeManager() {
    nlohmann::json description = {
        {"name", "soundManager"},
        {"components",
         {{{"type", "AudioSource"}, {"clip", "click"}},
          {{"type", "AudioSource"}, {"clip", "click"}},
          {{"type", "AudioSource"}, {"output", "soundTrack"}},
          {{"type", "SoundManager"},
           {"clickingSound", 0},
           {"chatNotificationSound", 1},
           {"soundTrack", 2},
           {"trackList", {0, 12.5, 30}},
           {"levels", {{"soundTrack", 1}, {"gamePlay", -3}}}},
          {{"type", "ClickingSoundObjectManager"}}}}};
    engine::GameObject* root = device->scenes().build(description);
    // (A second copy is gone already: its object went when it woke.)
    if (const auto sources = root->getComponents<engine::AudioSource>(); sources.size() == 3)
      sources[2]->clip = engine::AudioClip::tone("music", 220, 40, 0.2f);
    return root->getComponent<SoundManager>();
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) device->step(kFrame);
  }
  float music() const { return manager->level(SoundManager::kSoundTrackGroup, SoundManager::kSoundTrackLevel); }
  float gamePlay() const { return manager->level(SoundManager::kGamePlayGroup, SoundManager::kGamePlayLevel); }

  engine::GameObject* menu = nullptr;
  SoundManager* manager = nullptr;
};

TEST_F(SoundManagerTest, TheMenuBringsTheMusicUpAndTheTownBringsTheGamePlayBack) {
  manager = makeManager();
  frames(1);  // the start silences both groups and remembers the game play's level
  EXPECT_EQ(manager->gamePlayAudioMixerInitialVolume, -3);
  EXPECT_EQ(music(), -80);
  EXPECT_EQ(gamePlay(), -80);
  frames(10);
  EXPECT_EQ(music(), -80) << "no menu, no music";

  // The menu shows: the music rises 20 dB a second (0.4 dB a frame) up to +1 dB; the game play,
  // at its floor already, stays there.
  menu->setActive(true);
  frames(1);  // the menu's frame asks for the music
  EXPECT_TRUE(manager->fadeInTrackMixer);
  struct Level {
    int frames;      ///< frames since the fade began
    float musicDb;   ///< the music's level then
  };
  int done = 0;
  for (const Level l : {Level{1, -79.6f}, {25, -70}, {100, -40}, {200, 0}, {203, 1}, {260, 1}}) {
    frames(l.frames - done);
    done = l.frames;
    SCOPED_TRACE(l.frames);
    EXPECT_NEAR(music(), l.musicDb, 1e-3);
    EXPECT_EQ(gamePlay(), -80);
  }

  // Spawned in the town: the music falls to its floor and the game play rises to where it was.
  menu->setActive(false);
  manager->fadInGamePlay(20, 20);
  EXPECT_FALSE(manager->fadeInTrackMixer);
  done = 0;
  struct Both {
    int frames;
    float musicDb, gamePlayDb;
  };
  for (const Both b : {Both{50, -19, -60}, {192, -75.8f, -3.2f}, {193, -76.2f, -3}, {202, -79, -3}, {300, -79, -3}}) {
    frames(b.frames - done);
    done = b.frames;
    SCOPED_TRACE(b.frames);
    EXPECT_NEAR(music(), b.musicDb, 1e-3);
    EXPECT_NEAR(gamePlay(), b.gamePlayDb, 1e-3);
  }
}

TEST_F(SoundManagerTest, AFadeAskedForWhileItRunsChangesNothingAndALongFrameStopsAtTheTop) {
  manager = makeManager();
  frames(1);
  manager->fadInSoundTrack(10, 5);
  const float at = manager->soundTrack->time();
  manager->fadInSoundTrack(40, 40);
  EXPECT_EQ(manager->stepSoundtrackMix, 10) << "the running fade keeps its speeds";
  EXPECT_EQ(manager->stepGamplayMix, 5);
  EXPECT_EQ(manager->soundTrack->time(), at) << "and the music does not jump again";
  frames(50);
  EXPECT_NEAR(music(), -70, 1e-3);
  // A frame of a third of a second at 40 dB a second would pass the top; it stops there.
  manager->stepSoundtrackMix = 400;
  device->step(1.0f / 3);
  EXPECT_EQ(music(), 1);
}

TEST_F(SoundManagerTest, EachReturnToTheMenuStartsTheMusicAtATracksBeginning) {
  manager = makeManager();
  frames(1);
  auto atATrackStart = [&] {
    const float t = manager->soundTrack->time();
    for (float start : manager->trackList)
      if (std::abs(t - start) < 1e-3f) return true;
    return false;
  };
  for (int visit = 0; visit < 6; ++visit) {
    SCOPED_TRACE(visit);
    manager->fadInSoundTrack(20, 20);
    EXPECT_TRUE(atATrackStart()) << manager->soundTrack->time();
    frames(40);  // the music plays on from there
    EXPECT_FALSE(atATrackStart());
    manager->fadInGamePlay(20, 20);
    frames(5);
  }
}

TEST_F(SoundManagerTest, TheButtonsClickThroughItAndASecondCopyGoes) {
  manager = makeManager();
  frames(1);
  EXPECT_EQ(SoundManager::Instance(*device), manager);
  screens::ClickSound::play(*device);
  EXPECT_TRUE(manager->clickingSound->isPlaying());

  engine::GameObject* first = &manager->gameObject();
  makeManager();
  frames(1);
  EXPECT_EQ(SoundManager::Instance(*device), manager) << "the first copy stays";
  EXPECT_EQ(&screens::ClickingSoundObjectManager::instance(*device)->gameObject(), first);
  EXPECT_EQ(world().findObjectsOfType<SoundManager>().size(), 1u) << "the second copy destroyed its own object";
  manager->clickingSound->stop();
  screens::ClickSound::play(*device);
  EXPECT_TRUE(manager->clickingSound->isPlaying());
}

TEST_F(SoundManagerTest, ATrackListThatCannotBeReadIsSaidAndTheMusicPlaysFromItsStart) {
  engine::LogCapture log(device->log());
  for (const char* path : {"sounds/no-such-list.json", "catalog/products.json"}) {
    SCOPED_TRACE(path);
    nlohmann::json description = {
        {"name", "soundManager"},
        {"components", {{{"type", "AudioSource"}}, {{"type", "SoundManager"}, {"soundTrack", 0}, {"trackList", path}}}}};
    auto* m = device->scenes().build(description)->getComponent<SoundManager>();
    EXPECT_TRUE(m->trackList.empty());
    world().destroy(&m->gameObject());
    frames(1);
  }
  EXPECT_TRUE(log.contains("Sound: no track list \"sounds/no-such-list.json\""));
  EXPECT_TRUE(log.contains("Sound: the track list \"catalog/products.json\" cannot be read"));
}

}  // namespace
