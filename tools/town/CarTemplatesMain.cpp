// brakora-cars: writes every car's template (its body on the shared chassis).
//   brakora-cars OUTPUT_FOLDER
#include <cstdio>
#include <fstream>
#include <string>

#include "tools/town/CarGenerator.h"
#include "tools/town/TownGenerator.h"

// Turns each car into JSON text, writes it beside its target as `.tmp`, then renames it into
// place; the folder must already exist, and the first failure returns 1, keeping the cars already
// replaced.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: brakora-cars OUTPUT_FOLDER\n");
    return 2;
  }
  for (const auto& car : tools::CarGenerator::cars()) {
    const std::string path = std::string(argv[1]) + "/" + car.name + ".json";
    const std::string text = tools::TownGenerator::format(tools::CarGenerator::carTemplate(car));
    const std::string tmp = path + ".tmp";
    {
      // This scope closes the stream, flushing its buffer, before the rename below.
      std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
      out << text;
      if (!out) {
        std::fprintf(stderr, "brakora-cars: cannot write %s\n", tmp.c_str());
        return 1;
      }
    }
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
      std::fprintf(stderr, "brakora-cars: cannot replace %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
