// The synthesised sounds: in range, the loops without a seam, the same on every run, the music in
// several tracks of a like loudness, written as WAV files the engine reads back, and every sound
// the content names made by the build.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "engine/audio/AudioClip.h"
#include "engine/core/Resources.h"
#include "support/TestSupport.h"
#include "tools/sounds/SoundGenerator.h"

namespace {

using tools::sounds::Clip;

float peak(const std::vector<float>& s) {
  float p = 0;
  for (float v : s) p = std::max(p, std::abs(v));
  return p;
}
// Takes samples from `from` up to but not including `to`, counted singly and not per stereo frame.
// For 0.3 and -0.4 the sum is 0.25, its mean 0.125 and the result about 0.354. An empty range
// gives 0, because the divisor is at least 1.
double rms(const std::vector<float>& s, size_t from, size_t to) {
  double sum = 0;
  for (size_t i = from; i < to; ++i) sum += static_cast<double>(s[i]) * s[i];
  return std::sqrt(sum / static_cast<double>(std::max<size_t>(1, to - from)));
}
// The largest step between neighbouring samples (the loop's seam included when `looping`).
float largestStep(const std::vector<float>& s, bool looping) {
  // A clip with a single sample has no step and gives 0. With `looping` the clip must not be
  // empty, since its first and last samples are read.
  float step = 0;
  for (size_t i = 1; i < s.size(); ++i) step = std::max(step, std::abs(s[i] - s[i - 1]));
  return looping ? std::max(step, std::abs(s.front() - s.back())) : step;
}

class SoundGeneratorTest : public ::testing::Test {
 protected:
  // The sounds are made once for the suite and shared by its tests, so a test must not change
  // them.
  static void SetUpTestSuite() {
    effects = new std::vector<Clip>(tools::sounds::effects());
    music = new tools::sounds::Soundtrack(tools::sounds::soundtrack());
  }
  static void TearDownTestSuite() {
    delete effects;
    delete music;
  }
  static inline std::vector<Clip>* effects = nullptr;
  static inline tools::sounds::Soundtrack* music = nullptr;
};

TEST_F(SoundGeneratorTest, EveryEffectIsHeardStaysInRangeAndTheLoopsHaveNoSeam) {
  const std::set<std::string> loops = {"engine", "tyres", "gravel"};
  std::set<std::string> names;
  for (const Clip& c : *effects) {
    SCOPED_TRACE(c.name);
    names.insert(c.name);
    // Stops here on a clip that is too short, before front() and back() are read below.
    ASSERT_GT(c.seconds(), 0.02);
    EXPECT_LE(peak(c.samples), 1.0f);
    EXPECT_GT(rms(c.samples, 0, c.samples.size()), 0.02) << "clearly heard";
    // The seam is measured against steps inside the clip only, so it cannot excuse itself. With a
    // largest inner step of 0.04, a jump of up to 1.5 * 0.04 + 0.01 = 0.07 passes.
    if (loops.count(c.name)) {
      // A seam shows as a jump far bigger than any step of the sound itself.
      EXPECT_LE(std::abs(c.samples.front() - c.samples.back()), 1.5f * largestStep(c.samples, false) + 0.01f);
    } else {
      EXPECT_LT(std::abs(c.samples.back()), 0.05f) << "a one-shot ends quietly";
    }
  }
  for (const char* wanted : {"engine", "tyres", "gravel", "footstepTarmac", "footstepSand", "click", "coin", "cheer",
                             "chatNotificationSound"})
    EXPECT_TRUE(names.count(wanted)) << wanted;
  // Makes the effects a second time and compares one of them exactly, without a tolerance.
  EXPECT_EQ(tools::sounds::effects()[1].samples, (*effects)[1].samples) << "the same samples on every run";
}

TEST_F(SoundGeneratorTest, TheMusicHoldsSeveralTracksBackToBackOfALikeLoudness) {
  const Clip& clip = music->clip;
  ASSERT_EQ(clip.channels, 2);
  ASSERT_GE(music->tracks.size(), 2u);
  // Carries the end of the previous track, so a gap or an overlap shows at the next start; after
  // the loop it must match the length of the whole clip.
  double end = 0;
  for (const auto& t : music->tracks) {
    SCOPED_TRACE(t.title);
    EXPECT_NEAR(t.start, end, 1e-6) << "each track starts where the last one ended";
    end = t.start + t.length;
    EXPECT_GE(t.length, 30);
    // The middle of the track (past its intro, before its fade): no silence, a shared level.
    const auto at = [&](double seconds) { return 2 * static_cast<size_t>(seconds * clip.rate); };
    // Windows of 3 s, from 15 s into the track to 10 s before its end. A track of 30 s gets one
    // window, 15 to 18 s; the next would end at 21, past the limit of 20.
    for (double s = t.start + 15; s + 3 < t.start + t.length - 10; s += 3) {
      // at() doubles the frame number for the two channels: at a rate of 1000, second 15 begins at
      // sample 30000.
      const double level = rms(clip.samples, at(s), at(s + 3));
      EXPECT_GT(level, 0.08) << "at " << s << " s";
      EXPECT_LT(level, 0.3) << "at " << s << " s";
    }
  }
  EXPECT_NEAR(end, clip.seconds(), 1e-6);
  EXPECT_LE(peak(clip.samples), 1.0f);
  EXPECT_NE(tools::sounds::trackListJson(*music).find("\"start\""), std::string::npos);
}

TEST_F(SoundGeneratorTest, AWrittenFileReadsBackAsTheSameSound) {
  testsupport::TempDir dir{"brakora-sounds"};
  // Picked by position, so reordering the generator's list changes which sound is tested here.
  const Clip& coin = (*effects)[6];
  std::string error;
  ASSERT_TRUE(tools::sounds::writeWav(dir / "coin.wav", coin, &error)) << error;
  auto read = engine::AudioClip::fromWavFile(dir / "coin.wav");
  ASSERT_TRUE(read);
  EXPECT_EQ(read->name(), "coin");
  // Frames equal samples only in a clip with one channel, so the chosen effect has to be mono.
  ASSERT_EQ(read->frames(), coin.samples.size());
  for (size_t i = 0; i < coin.samples.size(); ++i) ASSERT_NEAR(read->samples()[i], coin.samples[i], 1.0f / 16000) << i;
  // Compares the two handles, not the sound: while `read` holds the clip, loading the same path
  // must give the same object.
  EXPECT_EQ(engine::AudioClip::fromWavFile(dir / "coin.wav"), read) << "read once while in use";

  EXPECT_FALSE(tools::sounds::writeWav(dir / "no" / "such" / "folder.wav", coin, &error));
  EXPECT_NE(error.find("cannot write"), std::string::npos) << error;
}

TEST(SoundContent, EverySoundTheContentNamesIsMadeByTheBuild) {
  // Matches files directly under sounds/: "sounds/click.wav" is found, "sounds/ui/click.wav" is
  // not. The group leaves the quotes out.
  const std::regex named("\"(sounds/[A-Za-z0-9_]+\\.wav)\"");
  std::set<std::string> paths;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(std::filesystem::path(BRAKORA_SOURCE_DIR) / "content")) {
    if (entry.path().extension() != ".json") continue;
    std::ifstream in(entry.path());
    std::stringstream text;
    text << in.rdbuf();
    // The regex iterators point into this string, so it needs a name and must outlive the loop.
    const std::string s = text.str();
    for (std::sregex_iterator it(s.begin(), s.end(), named), end; it != end; ++it) paths.insert((*it)[1]);
  }
  // Without a minimum, a search that found nothing would let the loop below pass with no file
  // checked.
  EXPECT_GE(paths.size(), 6u) << "the car, the soundtrack, the click...";
  for (const std::string& p : paths) {
    SCOPED_TRACE(p);
    const auto file = engine::Resources::builtInGeneratedRoot() / p;
    ASSERT_TRUE(std::filesystem::exists(file));
    EXPECT_TRUE(engine::AudioClip::fromWavFile(file));
  }
}

}  // namespace
