#pragma once
// The town's ground, roads and places as a template description (content/templates/TownMap.json),
// made from a few lists of roads, lots and buildings so that the layout is edited here and not in
// a few thousand lines of JSON.
//
// Units are metres; x runs east, z north, y up; the ground's top is y = 0 and the map spans
// x 0..6520, z 0..4918. Surfaces carry the tags the game reads: "Terrain" (sand), "road"
// (tarmac, lots and forecourts) and "warehouse" (the warehouse floor).
#include <string>

#include <nlohmann/json.hpp>

namespace tools {

class TownGenerator {
 public:
  static constexpr float kMapWidth = 6520;  ///< x extent (m)
  static constexpr float kMapDepth = 4918;  ///< z extent (m)

  static nlohmann::ordered_json townMap();
  // JSON with short arrays and small objects on one line (the content files' style).
  static std::string format(const nlohmann::ordered_json& value);
};

}  // namespace tools
