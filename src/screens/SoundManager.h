#pragma once
// The game's sound: two mixer groups, the music (the soundtrack: several tracks back to back in
// one long clip) and the game play (cars, feet, coins, cheers), and a cross-fade between them.
// While the menu shows, or a shop is entered, the music fades in at a random track's start and
// the game play fades out; once the player is spawned in the town, or leaves a shop, the reverse.
// It also owns the buttons' click (screens::ClickSound plays it) and the chat's notification.
// One per device, on the scene object "soundManager" (a second copy destroys its own object).
//
// Levels are in dB (−80 silent). A fade moves a group by its step (dB per second) times the
// frame's length each frame, and stops at the floor (minVolume) or at the group's level to fade up
// to (the music's soundTrackAudioMixerInitialVolume, the game play's level when the game began).
#include <random>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace engine {
class AudioSource;
class Device;
}  // namespace engine

namespace screens {

class SoundManager : public engine::Component {
  ENGINE_COMPONENT(SoundManager)
 public:
  // The groups' names and their level parameters.
  static constexpr const char* kSoundTrackGroup = "soundTrack";
  static constexpr const char* kGamePlayGroup = "gamePlay";
  static constexpr const char* kSoundTrackLevel = "soundTracksAudioMixer";
  static constexpr const char* kGamePlayLevel = "gamePlayAudioMixer";

  engine::Ref<engine::AudioSource> clickingSound, chatNotificationSound;
  engine::Ref<engine::AudioSource> soundTrack;  ///< the music clip, looping through the music group

  float soundTrackAudioMixerInitialVolume = 1;  ///< dB: the music's level once faded in
  float gamePlayAudioMixerInitialVolume = 0;    ///< dB: the game play's, read from its group at start
  bool fadInGamePlayMixer = false;              ///< the game play fades in, the music out
  bool fadeInTrackMixer = false;                ///< the music fades in, the game play out
  float stepGamplayMix = 10, stepSoundtrackMix = 10;  ///< dB per second
  float minVolume = -79;                              ///< dB: the floor of a fade out
  std::vector<float> trackList;                       ///< s: where each track starts in the music clip
  float gamePlayCurrentVolume = 0, soundTrackCurrentVolume = 0;  ///< dB: the levels last read

  // The device's sound manager, or null.
  static SoundManager* Instance(engine::Device& device);

  // Switches to the music (the menu, a shop): unless a music fade runs already, the music jumps to
  // a random track's start and fades up while the game play fades down.
  void fadInSoundTrack(float stepSoundtrack, float stepGamePlay);
  // Switches to the game play (spawned in the town, out of a shop): unless that fade runs already.
  void fadInGamePlay(float stepSoundtrack, float stepGamePlay);
  // Reads both groups' levels into the current-level fields.
  void updateCurrentVolumeReference();

  // The level of a group's parameter now (dB), −80 when there is no such group.
  float level(const char* group, const char* parameter) const;

  // Settings: "clickingSound", "chatNotificationSound", "soundTrack" (the index of an audio
  // source on this object), "trackList" (start times in s, or the path of a content file
  // {"tracks": [{"start": s}...]}), "levels" ({"soundTrack": dB, "gamePlay": dB}: the groups made
  // at wake-up, at these levels before the start silences them), "minVolume",
  // "soundTrackAudioMixerInitialVolume".
  void configure(const nlohmann::json& settings) override;
  void awake() override;
  void start() override;
  void update() override;
  void onDestroy() override;

 private:
  void jumpToRandomTrack();
  void setLevel(const char* group, const char* parameter, float dB);
  int clickIndex_ = -1, chatIndex_ = -1, soundTrackIndex_ = -1;
  float soundTrackLevel_ = 1, gamePlayLevel_ = 0;  ///< dB: the groups' levels as made
  std::mt19937 random_{std::random_device{}()};
};

}  // namespace screens
