// brakora-catalog-check: checks the catalog content (every record sound, ids unique, every item
// class registered, the starter products) and names every problem. The build runs it, so a
// catalog with a duplicate id does not build.
//   brakora-catalog-check CATALOG.json
#include <cstdio>
#include <fstream>
#include <sstream>

#include "catalog/TarvexCatalog.h"
#include "strings/zelvan_strings.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: brakora-catalog-check CATALOG.json\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "brakora-catalog-check: cannot read %s\n", argv[1]);
    return 1;
  }
  std::stringstream text;
  text << in.rdbuf();
  const strings::zelvan_strings strings;
  auto read = catalog::TarvexCatalog::read(text.str(), strings);
  auto errors = std::move(read.errors);
  for (auto& e : catalog::TarvexCatalog::check(read.products)) errors.push_back(std::move(e));
  for (const auto& e : errors) std::fprintf(stderr, "%s: %s\n", argv[1], e.c_str());
  return errors.empty() ? 0 : 1;
}
