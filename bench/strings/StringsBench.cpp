// Start-up cost of the strings table: assigning the 300 shaped defaults, reading the shipped
// translation files, and the shaper on a chat-sized line.
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>

#include "platform/text/ArabicShaper.h"
#include "strings/zelvan_strings.h"
#include "strings/zelvan_strings_loader.h"

namespace {

// Reads the whole file into memory. A file that can't be opened gives an empty string rather than
// an error.
std::string shipped(const char* path) {
  // Binary mode keeps line endings as stored, so the text's size is the file's size in bytes.
  std::ifstream in(std::string(BRAKORA_SOURCE_DIR) + "/" + path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void DefaultsAssigned(benchmark::State& state) {
  for (auto _ : state) {
    // Built inside the loop, so each iteration pays for constructing and destroying a whole table.
    strings::zelvan_strings table;
    benchmark::DoNotOptimize(table.priceString.data());
  }
}
BENCHMARK(DefaultsAssigned)->Unit(benchmark::kMicrosecond);

void TranslationFileApplied(benchmark::State& state) {
  // Argument 0 picks English, 1 Arabic. Reading before the loop keeps disk access out of the
  // timing.
  const std::string text = shipped(state.range(0) ? "Translation/Arabic" : "Translation/English");
  // One table serves all iterations, so its construction isn't timed and later passes apply the
  // file over the same table.
  strings::zelvan_strings table;
  for (auto _ : state) {
    auto r = strings::zelvan_strings_loader::applyFile(text, table, "bench");
    benchmark::DoNotOptimize(r.linesApplied);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(TranslationFileApplied)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void ChatLineReshaped(benchmark::State& state) {
  const std::string line = "مرحبا يا شباب، من يريد سباق تفحيط عند محطة الوقود؟ 123 ok";
  for (auto _ : state) benchmark::DoNotOptimize(platform::text::ArabicShaper::reshapeSentence(line));
  // Throughput counts UTF-8 bytes, not letters: an Arabic letter here takes two, a digit one.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * line.size()));
}
BENCHMARK(ChatLineReshaped);

}  // namespace

BENCHMARK_MAIN();
