#pragma once
// Every sound the game plays, synthesised: the car's engine, tyre squeal and gravel rumble, the
// avatar's footsteps on tarmac and sand, the buttons' click, the coin blip, the crowd's cheer,
// the chat's notification, and the soundtrack (several tracks back to back in one clip, with the
// start time of each). The same samples come out on every run, so a build is reproducible.
#include <filesystem>
#include <string>
#include <vector>

namespace tools::sounds {

struct Clip {
  std::string name;  ///< the file's stem: the name the game knows the clip by
  int rate = 44100;  ///< Hz
  int channels = 1;  ///< 1, or 2 interleaved
  std::vector<float> samples;  ///< −1..1

  double seconds() const {
    return samples.empty() ? 0.0 : static_cast<double>(samples.size()) / channels / rate;
  }
};

struct Track {
  std::string title;
  double start = 0;   ///< s into the soundtrack clip
  double length = 0;  ///< s
  int beatsPerMinute = 0;
};

struct Soundtrack {
  Clip clip;
  std::vector<Track> tracks;
};

// The effects, each a clip of its own. The looping ones (engine, tyres, gravel) end where they
// begin, so a loop has no seam.
std::vector<Clip> effects();
// The music: every track in one stereo clip.
Soundtrack soundtrack();

// A 16-bit PCM WAV file; false with the reason in `error` when it cannot be written.
bool writeWav(const std::filesystem::path& file, const Clip& clip, std::string* error);
// The list of tracks as JSON: {"tracks": [{"title", "start", "length", "bpm"}...], "length"}.
std::string trackListJson(const Soundtrack& soundtrack);

// Writes every effect as <name>.wav, the music as soundtrack.wav and its track list as
// soundtrack.json into `folder` (made when missing). Each file is written beside its place and
// renamed over it, so a reader never sees half a file.
bool generateAll(const std::filesystem::path& folder, std::string* error);

}  // namespace tools::sounds
