// brakora-town: writes the town's template (ground, roads, lots and places).
//   brakora-town OUTPUT.json
#include <cstdio>
#include <fstream>

#include "tools/town/TownGenerator.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: brakora-town OUTPUT.json\n");
    return 2;
  }
  const std::string text = tools::TownGenerator::format(tools::TownGenerator::townMap());
  // Writing under a temporary name means a write error caught below returns with the previous
  // output still in place.
  const std::string tmp = std::string(argv[1]) + ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out) {
      std::fprintf(stderr, "brakora-town: cannot write %s\n", tmp.c_str());
      return 1;
    }
  }
  // The inner block has ended, so the stream is flushed and closed before the file takes its final
  // name.
  if (std::rename(tmp.c_str(), argv[1]) != 0) {
    std::fprintf(stderr, "brakora-town: cannot replace %s\n", argv[1]);
    return 1;
  }
  return 0;
}
