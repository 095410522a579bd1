// brakora-sounds: synthesises every sound of the game into a folder.
//   brakora-sounds FOLDER
#include <cstdio>
#include <string>

#include "tools/sounds/SoundGenerator.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: brakora-sounds FOLDER\n");
    return 2;
  }
  std::string error;
  if (!tools::sounds::generateAll(argv[1], &error)) {
    std::fprintf(stderr, "brakora-sounds: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
