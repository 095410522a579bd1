// brakora-translation: writes the display-form Arabic translation file from its logical-order
// source. Run by the build whenever the source or the shaper changes; the output is checked in.
//   brakora-translation SOURCE OUTPUT
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tools/translation/TranslationGenerator.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: brakora-translation SOURCE OUTPUT\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "brakora-translation: cannot read %s\n", argv[1]);
    return 1;
  }
  std::stringstream source;
  source << in.rdbuf();
  const auto generated = tools::translation::generateDisplayFile(source.str(), argv[1]);
  for (const auto& e : generated.errors) std::fprintf(stderr, "%s\n", e.c_str());
  if (!generated.errors.empty()) return 1;

  // Rewrite only on a change, so an unchanged file keeps its contents and git sees nothing; touch
  // it either way so the build knows it is up to date.
  const std::filesystem::path output = argv[2];
  std::string current;
  if (std::ifstream old(output, std::ios::binary); old) {
    std::stringstream s;
    s << old.rdbuf();
    current = s.str();
  }
  if (current != generated.text) {
    const std::filesystem::path temp = output.string() + ".tmp";
    {
      std::ofstream out(temp, std::ios::binary | std::ios::trunc);
      if (!out || !(out << generated.text) || !out.flush()) {
        std::fprintf(stderr, "brakora-translation: cannot write %s\n", temp.c_str());
        return 1;
      }
    }
    std::filesystem::rename(temp, output);
  } else {
    std::filesystem::last_write_time(output, std::filesystem::file_time_type::clock::now());
  }
  return 0;
}
