/*
 * Plays the music and crossfades two mixer groups, the sound track's and the game play's, by
 * moving their levels in dB each frame. configure reads indices, levels and track times; awake
 * turns them into mixers and sources; start notes the game play's level, silences both groups and
 * sets the music going. After that fadInSoundTrack and fadInGamePlay only choose a direction, and
 * update does the moving. Of the two direction flags at most one is set, and it stays set when its
 * fade has arrived.
 */
#include "screens/SoundManager.h"

#include <algorithm>

#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Device.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "screens/ClickSound.h"
#include "screens/LandingSceneHolder.h"

namespace screens {

namespace {

// The start times of a track list file {"tracks": [{"start": s}, ...]}; empty with a log line
// when it cannot be read.
std::vector<float> readTrackList(engine::Device& device, const std::string& path) {
  std::vector<float> starts;
  const auto text = device.resources().contentText(path);
  if (!text) {
    device.log().error("Sound: no track list \"{}\" in the content (the build makes it); the music starts at its beginning", path);
    return starts;
  }
  try {
    const nlohmann::json list = nlohmann::json::parse(*text);
    for (const auto& track : list.at("tracks")) starts.push_back(track.at("start").get<float>());
  } catch (const std::exception& e) {
    device.log().error("Sound: the track list \"{}\" cannot be read ({}); the music starts at its beginning", path, e.what());
    // A list that fails halfway is dropped whole: if the third track has no "start", the two read
    // before it go too. With an empty list jumpToRandomTrack leaves the position alone.
    starts.clear();
  }
  return starts;
}

}  // namespace

SoundManager* SoundManager::Instance(engine::Device& device) { return engine::Instance<SoundManager>::get(device); }

// Each value falls back to the current one, so a missing key keeps its default.
void SoundManager::configure(const nlohmann::json& s) {
  clickIndex_ = s.value("clickingSound", clickIndex_);
  chatIndex_ = s.value("chatNotificationSound", chatIndex_);
  soundTrackIndex_ = s.value("soundTrack", soundTrackIndex_);
  minVolume = s.value("minVolume", minVolume);
  soundTrackAudioMixerInitialVolume = s.value("soundTrackAudioMixerInitialVolume", soundTrackAudioMixerInitialVolume);
  if (s.contains("levels")) {
    const auto& levels = s.at("levels");
    soundTrackLevel_ = levels.value(kSoundTrackGroup, soundTrackLevel_);
    gamePlayLevel_ = levels.value(kGamePlayGroup, gamePlayLevel_);
  }
  if (s.contains("trackList")) {
    const auto& list = s.at("trackList");
    if (list.is_string()) trackList = readTrackList(device(), list.get<std::string>());
    else if (list.is_array()) trackList = list.get<std::vector<float>>();
    else throw engine::SceneError("\"trackList\" is a list of start times or the path of a track list file");
  }
}

void SoundManager::awake() {
  // A second manager stops here, before it can touch the mixers or the click sound.
  if (!engine::Instance<SoundManager>::claim(this)) return;
  // The groups every source of the game plays through; the game play's level is the one its
  // fade goes back up to.
  auto& audio = engine::AudioSystem::of(device());
  // A group that already exists is kept with its present level, and the configured level is then
  // not used.
  if (!audio.mixer(kSoundTrackGroup)) audio.addMixer(kSoundTrackGroup).addParameter(kSoundTrackLevel, soundTrackLevel_);
  if (!audio.mixer(kGamePlayGroup)) audio.addMixer(kGamePlayGroup).addParameter(kGamePlayLevel, gamePlayLevel_);
  const auto sources = gameObject().getComponents<engine::AudioSource>();
  // An index below 0 or past the last source gives null, so a sound can be left out. The indices
  // follow the order of the AudioSource components on this object.
  auto at = [&](int index) {
    return index >= 0 && static_cast<size_t>(index) < sources.size() ? sources[static_cast<size_t>(index)] : nullptr;
  };
  if (!clickingSound) clickingSound = at(clickIndex_);
  if (!chatNotificationSound) chatNotificationSound = at(chatIndex_);
  if (!soundTrack) soundTrack = at(soundTrackIndex_);
  if (engine::AudioSource* click = clickingSound.get()) ClickSound::of(device()).source = click;
}

void SoundManager::start() {
  // Has to be read before the groups are silenced below: it is the top of the game play's fade,
  // and read later it would be silence.
  gamePlayAudioMixerInitialVolume = level(kGamePlayGroup, kGamePlayLevel);
  setLevel(kSoundTrackGroup, kSoundTrackLevel, engine::AudioMixer::kSilentDb);
  setLevel(kGamePlayGroup, kGamePlayLevel, engine::AudioMixer::kSilentDb);
  updateCurrentVolumeReference();
  if (engine::AudioSource* music = soundTrack.get()) {
    music->loop = true;
    if (!music->isPlaying()) music->play();
  }
  jumpToRandomTrack();
}

void SoundManager::onDestroy() {
  if (!engine::Instance<SoundManager>::holds(device(), this)) return;
  // The click source is cleared only if it is still this manager's, so one set by others meanwhile
  // stays.
  if (ClickSound::of(device()).source.refersTo(clickingSound.get())) ClickSound::of(device()).source = nullptr;
}

float SoundManager::level(const char* group, const char* parameter) const {
  // Stands as the answer when there is no audio system or no such group: a missing group counts as
  // silent.
  float dB = engine::AudioMixer::kSilentDb;
  if (auto* audio = device().subsystem<engine::AudioSystem>())
    if (const engine::AudioMixer* m = audio->mixer(group)) m->getFloat(parameter, dB);
  return dB;
}

void SoundManager::setLevel(const char* group, const char* parameter, float dB) {
  if (engine::AudioMixer* m = engine::AudioSystem::of(device()).mixer(group)) m->setFloat(parameter, dB);
}

void SoundManager::updateCurrentVolumeReference() {
  gamePlayCurrentVolume = level(kGamePlayGroup, kGamePlayLevel);
  soundTrackCurrentVolume = level(kSoundTrackGroup, kSoundTrackLevel);
}

void SoundManager::jumpToRandomTrack() {
  engine::AudioSource* music = soundTrack.get();
  // The empty check must come first, because size() - 1 would wrap round on an empty list. Both
  // ends of the distribution are included, so three tracks give 0 to 2.
  if (!music || trackList.empty()) return;
  std::uniform_int_distribution<size_t> pick(0, trackList.size() - 1);
  music->setTime(trackList[pick(random_)]);
}

void SoundManager::fadInSoundTrack(float stepSoundtrack, float stepGamePlay) {
  // update calls this every frame in the landing scene, and without this return the music would
  // jump to another track each time. It also means that new steps are ignored while this direction
  // is set.
  if (fadeInTrackMixer) return;
  jumpToRandomTrack();
  updateCurrentVolumeReference();
  fadInGamePlayMixer = false;
  fadeInTrackMixer = true;
  stepSoundtrackMix = stepSoundtrack;
  stepGamplayMix = stepGamePlay;
}

// The steps are in dB per second, both given as positive numbers: at 20 a change of 60 dB takes 3
// seconds. Unlike the fade to the music, this one leaves the track's position alone.
void SoundManager::fadInGamePlay(float stepSoundtrack, float stepGamePlay) {
  if (fadInGamePlayMixer) return;
  updateCurrentVolumeReference();
  fadeInTrackMixer = false;
  fadInGamePlayMixer = true;
  stepSoundtrackMix = stepSoundtrack;
  stepGamplayMix = stepGamePlay;
}

void SoundManager::update() {
  const float dt = device().time().deltaTime();
  // Each group moves from the level last read by its step, and stops at its floor or its top; a
  // long frame does not carry it past either.
  auto down = [&](const char* group, const char* parameter, float& current, float step) {
    if (current <= minVolume) return;
    // The level is read afresh from the mixer, so a change made elsewhere is carried on from. As
    // current holds the level before the step, the limit is noticed a frame after it is reached.
    // With a floor of -40, a level of -39 and 2 dB to go, max gives -40 and not -41.
    current = level(group, parameter);
    setLevel(group, parameter, std::max(minVolume, current - step * dt));
  };
  auto up = [&](const char* group, const char* parameter, float& current, float step, float top) {
    if (current >= top) return;
    current = level(group, parameter);
    setLevel(group, parameter, std::min(top, current + step * dt));
  };
  if (fadInGamePlayMixer) {
    down(kSoundTrackGroup, kSoundTrackLevel, soundTrackCurrentVolume, stepSoundtrackMix);
    up(kGamePlayGroup, kGamePlayLevel, gamePlayCurrentVolume, stepGamplayMix, gamePlayAudioMixerInitialVolume);
  }
  if (fadeInTrackMixer) {
    down(kGamePlayGroup, kGamePlayLevel, gamePlayCurrentVolume, stepGamplayMix);
    up(kSoundTrackGroup, kSoundTrackLevel, soundTrackCurrentVolume, stepSoundtrackMix, soundTrackAudioMixerInitialVolume);
  }
  // Comes after the fades, so a fade begun here first moves in the next frame. While the landing
  // scene is active this also turns back a fadInGamePlay asked for in the meantime.
  if (LandingSceneHolder::active(device())) fadInSoundTrack(20, 20);
}

}  // namespace screens
