#include "tools/town/TownGenerator.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <vector>

#include "platform/text/ArabicShaper.h"

namespace tools {

using json = nlohmann::ordered_json;

namespace {

struct V3 {
  float x, y, z;
};
struct Rgb {
  float r, g, b;
};

json vec(V3 v) { return json::array({v.x, v.y, v.z}); }
json colour(Rgb c, float a = 1) { return json::array({c.r, c.g, c.b, a}); }

constexpr Rgb kSand{0.87f, 0.77f, 0.55f};
constexpr Rgb kDune{0.84f, 0.71f, 0.48f};
constexpr Rgb kAsphalt{0.23f, 0.23f, 0.25f};
constexpr Rgb kLot{0.3f, 0.3f, 0.32f};
constexpr Rgb kLine{0.95f, 0.95f, 0.9f};
constexpr Rgb kCentreLine{0.95f, 0.8f, 0.2f};
constexpr Rgb kConcrete{0.72f, 0.7f, 0.66f};
constexpr Rgb kGlass{0.55f, 0.75f, 0.85f};
constexpr Rgb kTrunk{0.45f, 0.32f, 0.2f};
constexpr Rgb kLeaves{0.25f, 0.55f, 0.22f};
constexpr Rgb kFrond{0.2f, 0.5f, 0.2f};
constexpr Rgb kKerb{0.78f, 0.77f, 0.74f};
constexpr Rgb kPavement{0.68f, 0.65f, 0.6f};
constexpr Rgb kDoor{0.36f, 0.23f, 0.14f};
constexpr Rgb kWindow{0.3f, 0.42f, 0.52f};
constexpr Rgb kSignText{1, 1, 1};

// A box: drawn (unless colour is null), solid (unless the collider is off), with a tag.
json box(const std::string& name, V3 centre, V3 size, const json& colour, bool collider = true,
         const std::string& tag = {}) {
  json o{{"name", name}, {"position", vec(centre)}, {"scale", vec(size)}};
  if (!tag.empty()) o["tag"] = tag;
  json components = json::array();
  if (!colour.is_null()) components.push_back({{"type", "MeshRenderer"}, {"mesh", "box"}, {"color", colour}});
  if (collider) components.push_back({{"type", "BoxCollider"}});
  o["components"] = components;
  return o;
}

// A drawn part turned by Euler angles (degrees), without a collider.
json turned(const std::string& name, V3 centre, V3 size, V3 degrees, const json& colour) {
  return json{{"name", name},
              {"position", vec(centre)},
              {"rotation", vec(degrees)},
              {"scale", vec(size)},
              {"components", json::array({{{"type", "MeshRenderer"}, {"mesh", "box"}, {"color", colour}}})}};
}

// Words on a sign, read from the street (the text faces -z unless turned): an English line and
// its Arabic, shaped for display the way the game shows every Arabic text.
json signText(const std::string& name, V3 at, const std::string& english, const std::string& arabic, float height,
              float turn = 0) {
  json o{{"name", name}, {"position", vec(at)}};
  if (turn != 0) o["rotation"] = vec({0, turn, 0});
  o["components"] = json::array({{{"type", "TextMesh"},
                                  {"text", english + "  " + platform::text::ArabicShaper::fix(arabic)},
                                  {"characterSize", height},
                                  {"bold", true},
                                  {"color", colour(kSignText)}}});
  return o;
}

// A trigger volume without a drawing (the game tests positions or contacts against it), with the
// component that watches it, if any.
json zone(const std::string& name, V3 centre, V3 size, bool trigger, const std::string& watcher = {}) {
  json o{{"name", name}, {"position", vec(centre)}, {"scale", vec(size)}};
  o["components"] = json::array();
  if (trigger) o["components"].push_back({{"type", "BoxCollider"}, {"isTrigger", true}});
  if (!watcher.empty()) o["components"].push_back({{"type", watcher}});
  return o;
}

json group(const std::string& name, json children) {
  return json{{"name", name}, {"children", std::move(children)}};
}

// A road from a to b on the ground plane (along x or along z), tarmac with a centre line.
struct Road {
  std::string name;
  float x0, z0, x1, z1;
  float width;
};

const std::vector<Road>& roads() {
  static const std::vector<Road> list = {
      {"MainStreet", 600, 1420, 6200, 1420, 14},       // east-west through the town centre
      {"DesertHighway", 2850, 700, 6400, 700, 16},     // out east to the dunes
      {"NorthRoad", 1000, 2400, 5000, 2400, 12},
      {"CentreAvenue", 2850, 300, 2850, 4500, 14},     // north-south, past the warehouse
      {"ShowroomAvenue", 3200, 400, 3200, 2400, 12},   // north-south, past the car showroom
      {"CampTrack", 2850, 440, 3200, 440, 8},          // to the camp
      {"ShowroomLane", 3060, 1600, 3200, 1600, 10},    // from the avenue to the showroom lot
  };
  return list;
}

// Bullet's ray tests lose precision on boxes far longer than the ray is near them, so a road is
// laid in pieces of at most kRoadPiece metres.
constexpr float kRoadPiece = 100;

json road(const Road& r) {
  const bool alongX = r.z0 == r.z1;
  const float start = alongX ? std::min(r.x0, r.x1) : std::min(r.z0, r.z1);
  const float length = alongX ? std::abs(r.x1 - r.x0) : std::abs(r.z1 - r.z0);
  const int pieces = static_cast<int>(std::ceil(length / kRoadPiece));
  const float piece = length / static_cast<float>(pieces);
  json children = json::array();
  for (int i = 0; i < pieces; ++i) {
    const float mid = start + piece * (static_cast<float>(i) + 0.5f);
    const V3 centre = alongX ? V3{mid, 0, r.z0} : V3{r.x0, 0, mid};
    const V3 size = alongX ? V3{piece, 0.1f, r.width} : V3{r.width, 0.1f, piece};
    children.push_back(box("Tarmac" + std::to_string(i + 1), centre, size, colour(kAsphalt), true, "road"));
  }
  // The yellow centre line, white edge lines inside the kerbs, and the kerbs (drawn only: cars
  // cross them as they did), broken where another road crosses or meets this one.
  std::vector<std::pair<float, float>> open{{start, start + length}};
  for (const Road& o : roads()) {
    const bool oAlongX = o.z0 == o.z1;
    if (oAlongX == alongX) continue;
    const float at = alongX ? o.x0 : o.z0;  // where its centre line crosses this road's line
    const float lo = alongX ? std::min(o.z0, o.z1) : std::min(o.x0, o.x1);
    const float hi = alongX ? std::max(o.z0, o.z1) : std::max(o.x0, o.x1);
    const float line = alongX ? r.z0 : r.x0;
    if (line < lo - r.width || line > hi + r.width) continue;
    std::vector<std::pair<float, float>> next;
    for (auto [a, b] : open) {
      const float cut0 = at - o.width / 2 - 1, cut1 = at + o.width / 2 + 1;
      if (cut1 <= a || cut0 >= b) {
        next.push_back({a, b});
        continue;
      }
      if (cut0 > a) next.push_back({a, cut0});
      if (cut1 < b) next.push_back({cut1, b});
    }
    open = std::move(next);
  }
  int k = 0;
  for (auto [a, b] : open) {
    const float mid = (a + b) / 2, len = b - a;
    ++k;
    children.push_back(box("CentreLine", alongX ? V3{mid, 0.06f, r.z0} : V3{r.x0, 0.06f, mid},
                           alongX ? V3{len, 0.02f, 0.3f} : V3{0.3f, 0.02f, len}, colour(kCentreLine), false));
    for (float side : {-1.0f, 1.0f}) {
      const float edge = side * (r.width / 2 - 0.6f), kerb = side * (r.width / 2 + 0.15f);
      const std::string s = (alongX ? (side < 0 ? "South" : "North") : (side < 0 ? "West" : "East")) + std::to_string(k);
      if (alongX) {
        children.push_back(box("EdgeLine" + s, {mid, 0.06f, r.z0 + edge}, {len, 0.02f, 0.15f}, colour(kLine), false));
        children.push_back(box("Kerb" + s, {mid, 0.08f, r.z0 + kerb}, {len, 0.16f, 0.3f}, colour(kKerb), false));
      } else {
        children.push_back(box("EdgeLine" + s, {r.x0 + edge, 0.06f, mid}, {0.15f, 0.02f, len}, colour(kLine), false));
        children.push_back(box("Kerb" + s, {r.x0 + kerb, 0.08f, mid}, {0.3f, 0.16f, len}, colour(kKerb), false));
      }
    }
  }
  return group(r.name, std::move(children));
}

// Pavements along the main street through the town, broken where the avenues and the join lot
// meet it (drawn only).
json pavements() {
  json list = json::array();
  int n = 0;
  const float street = 1420, halfRoad = 7 + 0.3f;
  for (float side : {-1.0f, 1.0f}) {
    float from = 2200;
    for (float to : {2742.f, 2828.f, 2842.f, 3192.f, 3700.f}) {
      const bool gap = (to == 2828.f && side < 0);  // the join lot opens onto the street
      if (!gap && to > from) {
        list.push_back(box("Pavement" + std::to_string(++n), {(from + to) / 2, 0.05f, street + side * (halfRoad + 2)},
                           {to - from, 0.1f, 4}, colour(kPavement), false));
      }
      from = to + (to == 2842.f || to == 3192.f ? 16 : 0);
    }
  }
  return group("Pavements", std::move(list));
}

// A parking lot (tarmac) with bay lines every `bay` metres along x.
json lot(const std::string& name, V3 centre, float width, float depth, float bay) {
  json children = json::array({box("Tarmac", {centre.x, 0.01f, centre.z}, {width, 0.1f, depth}, colour(kLot), true, "road")});
  int n = 0;
  for (float x = centre.x - width / 2 + bay / 2; x < centre.x + width / 2; x += bay)
    children.push_back(box("Bay" + std::to_string(++n), {x, 0.07f, centre.z}, {0.2f, 0.02f, depth * 0.9f}, colour(kLine), false));
  return group(name, std::move(children));
}

json palm(const std::string& name, float x, float z) {
  json parts = json::array({box("Trunk", {x, 3, z}, {0.45f, 6, 0.45f}, colour(kTrunk)),
                            box("TrunkTop", {x, 6.1f, z}, {0.6f, 0.5f, 0.6f}, colour({0.38f, 0.27f, 0.16f}), false)});
  // Seven fronds round the top, each drooping outwards.
  constexpr float kPi = 3.14159265f;
  for (int i = 0; i < 7; ++i) {
    const float yaw = static_cast<float>(i) * 360.0f / 7 + static_cast<float>(static_cast<int>(x + z) % 40);
    const float a = yaw * kPi / 180, droop = 22 * kPi / 180, half = 1.5f;
    const V3 at{x + std::sin(a) * half * std::cos(droop), 6.3f - half * std::sin(droop), z + std::cos(a) * half * std::cos(droop)};
    parts.push_back(turned("Frond" + std::to_string(i + 1), at, {0.9f, 0.08f, 3.0f}, {22, yaw, 0}, colour(kFrond)));
  }
  return group(name, std::move(parts));
}

// A house block: a body, a flat roof slab and a parapet, in one of a few colours, with a door and
// rows of windows on the side that faces the street (`facing`: the outward direction, +z, -z or
// -x).
json house(const std::string& name, V3 base, V3 size, int tint, V3 facing) {
  static const Rgb tints[] = {{0.86f, 0.8f, 0.68f}, {0.8f, 0.72f, 0.6f}, {0.92f, 0.9f, 0.84f}, {0.75f, 0.66f, 0.55f}};
  const Rgb c = tints[tint % 4];
  json parts = json::array({
      box("Walls", {base.x, size.y / 2, base.z}, size, colour(c)),
      box("Roof", {base.x, size.y + 0.15f, base.z}, {size.x + 0.6f, 0.3f, size.z + 0.6f},
          colour({c.r * 0.8f, c.g * 0.8f, c.b * 0.8f}), false),
  });
  // The facade: across it runs `along` (unit), its surface stands `reach` from the middle.
  const bool alongX = facing.z != 0;
  const float reach = (alongX ? size.z : size.x) / 2 + 0.06f, width = alongX ? size.x : size.z;
  auto onFacade = [&](float across, float y) {
    return alongX ? V3{base.x + across, y, base.z + facing.z * reach} : V3{base.x + facing.x * reach, y, base.z + across};
  };
  auto flatOn = [&](float w, float h) { return alongX ? V3{w, h, 0.1f} : V3{0.1f, h, w}; };
  parts.push_back(box("Door", onFacade(0, 1.1f), flatOn(1.3f, 2.2f), colour(kDoor), false));
  parts.push_back(box("DoorStep", onFacade(0, 0.08f), alongX ? V3{2, 0.16f, 0.8f} : V3{0.8f, 0.16f, 2}, colour(kKerb), false));
  const int floors = std::max(1, static_cast<int>(size.y / 3));
  const int columns = std::max(1, static_cast<int>(width / 4.5f));
  int n = 0;
  for (int f = 0; f < floors; ++f)
    for (int k = 0; k < columns; ++k) {
      const float across = (static_cast<float>(k) + 0.5f) * width / static_cast<float>(columns) - width / 2;
      if (f == 0 && std::abs(across) < 1.6f) continue;  // the door's place
      const float y = 1.7f + 3 * static_cast<float>(f);
      parts.push_back(box("Window" + std::to_string(++n), onFacade(across, y), flatOn(1.4f, 1.3f), colour(kWindow), false));
      parts.push_back(box("Sill" + std::to_string(n), onFacade(across, y - 0.72f), flatOn(1.6f, 0.12f), colour(kKerb), false));
    }
  return group(name, std::move(parts));
}

json dune(const std::string& name, float x, float z, float w, float h, float d) {
  return json{{"name", name},
              {"position", vec({x, 0, z})},
              {"scale", vec({w, h, d})},
              {"components", json::array({{{"type", "MeshRenderer"}, {"mesh", "sphere"}, {"color", colour(kDune)}}})}};
}

json ground() {
  const float w = TownGenerator::kMapWidth, d = TownGenerator::kMapDepth;
  json walls = json::array();
  // Invisible walls keep cars on the map.
  walls.push_back(box("West", {-1, 10, d / 2}, {2, 20, d}, nullptr));
  walls.push_back(box("East", {w + 1, 10, d / 2}, {2, 20, d}, nullptr));
  walls.push_back(box("South", {w / 2, 10, -1}, {w, 20, 2}, nullptr));
  walls.push_back(box("North", {w / 2, 10, d + 1}, {w, 20, 2}, nullptr));
  // The sand is a flat height field (exact under every ray), drawn by a slab of its own.
  constexpr int columns = 14, rows = 11;
  json sand{{"name", "Sand"},
            {"tag", "Terrain"},
            {"components", json::array({{{"type", "TerrainCollider"},
                                         {"columns", columns},
                                         {"rows", rows},
                                         {"cellSize", json::array({w / (columns - 1), d / (rows - 1)})},
                                         {"heights", json::array()}}})}};
  for (int i = 0; i < columns * rows; ++i) sand["components"][0]["heights"].push_back(0);
  return group("Ground", json::array({std::move(sand),
                                      box("SandSurface", {w / 2, -0.5f, d / 2}, {w, 1, d}, colour(kSand), false),
                                      group("MapBounds", std::move(walls))}));
}

// The lot where players appear when they join a room: the search grid x 2770..2800,
// z 1339..1411 (with 3 m around every spot) holds nothing but tarmac.
json spawnLots() {
  return group("SpawnLots", json::array({lot("RoomJoinLot", {2785, 0, 1372}, 70, 96, 10),
                                         lot("ShowroomLot", {3153, 0, 1600}, 50, 30, 10)}));
}

// The showroom's door: walking in opens the showroom.
json carShopTrigger() {
  json trigger = zone("CarShopTrigger", {3123, 1.5f, 1631}, {8, 3, 4}, true, "CarShopTrigger");
  trigger["components"].back()["lookAtTargetWhenTransitioning"] = "CarStore/Focus";
  return trigger;
}

// Window frames: the bars of a glass front of `panes` panes, a top and a bottom rail.
json mullions(float x, float y, float z, float width, float height, int panes) {
  const Rgb frame{0.25f, 0.26f, 0.28f};
  json bars = json::array();
  for (int i = 0; i <= panes; ++i) {
    const float bx = x - width / 2 + width * static_cast<float>(i) / static_cast<float>(panes);
    bars.push_back(box("Bar" + std::to_string(i + 1), {bx, y, z}, {0.2f, height, 0.12f}, colour(frame), false));
  }
  bars.push_back(box("TopRail", {x, y + height / 2, z}, {width + 0.2f, 0.25f, 0.12f}, colour(frame), false));
  bars.push_back(box("BottomRail", {x, y - height / 2, z}, {width + 0.2f, 0.25f, 0.12f}, colour(frame), false));
  return group("Frames", std::move(bars));
}

// The showroom's hall around the turntable, shown with it: walls all round and a ceiling, wide
// and high enough that the showroom camera, turning round the turntable 9.5 m out, sees no town
// behind them. No colliders: the hall is only drawn, on the phone of the player inside.
json showroomHall() {
  const Rgb wall{0.46f, 0.47f, 0.5f}, ceiling{0.3f, 0.3f, 0.33f};
  constexpr float x = 3123, z = 1623, half = 12, height = 10;
  return group("Hall", json::array({
                           box("WallWest", {x - half, height / 2, z}, {0.3f, height, 2 * half}, colour(wall), false),
                           box("WallEast", {x + half, height / 2, z}, {0.3f, height, 2 * half}, colour(wall), false),
                           box("WallSouth", {x, height / 2, z - half}, {2 * half, height, 0.3f}, colour(wall), false),
                           box("WallNorth", {x, height / 2, z + half - 0.7f}, {2 * half, height, 0.3f}, colour(wall), false),
                           box("Ceiling", {x, height, z}, {2 * half, 0.3f, 2 * half}, colour(ceiling), false),
                       }));
}

// A lamp of the showroom's hall.
json showroomLamp(const std::string& name, V3 at, float intensity) {
  return json{{"name", name},
              {"position", vec(at)},
              {"components", json::array({{{"type", "Light"}, {"lightType", "point"}, {"range", 16}, {"intensity", intensity}}})}};
}

json carShowroom() {
  json store = group("CarStore", json::array({
      json{{"name", "Turntable"},
           {"position", vec({3123, 0.18f, 1623})},
           {"scale", vec({8, 0.36f, 8})},
           {"components", json::array({{{"type", "MeshRenderer"}, {"mesh", "cylinder"}, {"color", colour({0.15f, 0.15f, 0.18f})}}})}},
      box("Backdrop", {3123, 4, 1628.5f}, {16, 8, 0.3f}, colour({0.1f, 0.1f, 0.14f}), false),
      showroomHall(),
      // Indoors the town's sun is off (see the camera below): two lamps above and one in front,
      // on the camera's side, light the car with the room's ambient, none of them enough to wash
      // a light paint out to white.
      showroomLamp("SpotLeft", {3117, 6, 1620}, 0.45f),
      showroomLamp("SpotRight", {3129, 6, 1620}, 0.45f),
      showroomLamp("KeyLight", {3121, 3.5f, 1615}, 0.4f),
      // What the follow camera looks at inside, and the showroom's own camera (the town's main
      // camera is off while the showroom is open), south-west of the turntable looking at it.
      json{{"name", "Focus"}, {"position", vec({3123, 1.1f, 1623})}},
      json{{"name", "ShowroomCamera"},
           {"position", vec({3119.4f, 2.4f, 1614.2f})},
           {"rotation", vec({8, 22, 0})},
           {"components", json::array({{{"type", "Camera"}, {"fieldOfView", 50}, {"near", 0.3f}, {"far", 200},
                                        {"background", vec({0.08f, 0.08f, 0.11f})}},
                                       // A drag turns the camera around the turntable.
                                       {{"type", "lookAround"}, {"isThisCarShopCamera", true}, {"pivotPoint", "CarStore/Focus"}},
                                       // The hall is indoors: the town's sun lights none of it.
                                       {{"type", "DisableLightInIfThisCamIsOn"}}})}},
  }));
  // The cars stand on the turntable's top, their fronts towards the camera.
  store["components"] = json::array({{{"type", "CarShowroomModels"}, {"spot", vec({3123, 0.36f, 1623})}, {"yaw", 215}}});
  store["active"] = false;
  return group("CarShowroom", json::array({
                                  box("Building", {3123, 4, 1648}, {36, 8, 26}, colour(kConcrete)),
                                  // The apron from the lane up to the doors, where the shop's trigger stands.
                                  box("Apron", {3123, 0.015f, 1620}, {36, 0.1f, 30}, colour(kLot), true, "road"),
                                  box("Windows", {3123, 4, 1634.9f}, {30, 5, 0.2f}, colour(kGlass, 0.8f), false),
                                  mullions(3123, 4, 1634.75f, 30, 5, 6),
                                  box("Door", {3123, 1.3f, 1634.7f}, {3, 2.6f, 0.15f}, colour({0.2f, 0.22f, 0.25f}), false),
                                  box("Sign", {3123, 9, 1635}, {14, 1.6f, 0.4f}, colour({0.8f, 0.1f, 0.1f}), false),
                                  signText("SignText", {3123, 9, 1634.75f}, "SHOWROOM", "معرض السيارات", 1.0f),
                                  carShopTrigger(),
                                  std::move(store),
                              }));
}

json clothesShop() {
  const Rgb wall{0.93f, 0.86f, 0.74f};
  return group("ClothesShop", json::array({
                                  box("Floor", {2880, 0.03f, 1500}, {20, 0.1f, 14}, colour({0.6f, 0.52f, 0.45f}), true, "road"),
                                  // A path from the street's pavement to the door (drawn only).
                                  box("Path", {2880, 0.05f, 1462}, {4, 0.1f, 62}, colour(kPavement), false),
                                  box("BackWall", {2880, 3, 1507}, {20, 6, 0.4f}, colour(wall)),
                                  box("WestWall", {2870, 3, 1500}, {0.4f, 6, 14}, colour(wall)),
                                  box("EastWall", {2890, 3, 1500}, {0.4f, 6, 14}, colour(wall)),
                                  box("Roof", {2880, 6.15f, 1500}, {21, 0.3f, 15}, colour({0.55f, 0.25f, 0.2f})),
                                  box("Sign", {2880, 7, 1493}, {10, 1.4f, 0.3f}, colour({0.2f, 0.35f, 0.7f}), false),
                                  signText("SignText", {2880, 7, 1492.8f}, "CLOTHES", "ملابس", 0.9f),
                                  box("Awning", {2880, 3.4f, 1492.2f}, {14, 0.15f, 1.6f}, colour({0.85f, 0.3f, 0.25f}), false),
                                  zone("ClothesShopArea", {2880, 2, 1500}, {16, 4, 10}, false, "ClothesEnterShopTrigger"),
                                  // Lamps under the roof by the door: the roof's shadow would leave the clothes tried on dim.
                                  json{{"name", "LampLeft"}, {"position", vec({2875, 4.6f, 1495})},
                                       {"components", json::array({{{"type", "Light"}, {"lightType", "point"}, {"range", 12}, {"intensity", 1.4f}}})}},
                                  json{{"name", "LampRight"}, {"position", vec({2885, 4.6f, 1495})},
                                       {"components", json::array({{{"type", "Light"}, {"lightType", "point"}, {"range", 12}, {"intensity", 1.4f}}})}},
                              }));
}

json gasStation() {
  json parts = json::array({
      box("Forecourt", {2975, 0.02f, 1495}, {36, 0.1f, 26}, colour(kLot), true, "road"),
      // The way in from the main street.
      box("Driveway", {2975, 0.015f, 1455}, {12, 0.1f, 56}, colour(kLot), true, "road"),
      box("Canopy", {2975, 5.2f, 1495}, {24, 0.5f, 14}, colour({0.9f, 0.9f, 0.92f}), false),
      box("CanopyStripe", {2975, 5.2f, 1487.9f}, {24, 0.6f, 0.2f}, colour({0.1f, 0.55f, 0.25f}), false),
      signText("CanopyText", {2975, 5.2f, 1487.75f}, "GAS", "محطة وقود", 0.5f),
      box("Kiosk", {2993, 2.5f, 1505}, {10, 5, 6}, colour(kConcrete)),
      box("KioskDoor", {2990, 1.1f, 1501.94f}, {1.4f, 2.2f, 0.1f}, colour(kGlass, 0.9f), false),
      box("KioskWindow", {2995, 2, 1501.94f}, {4, 1.6f, 0.1f}, colour(kGlass, 0.9f), false),
      // The price pylon by the road.
      box("PylonPost", {2959, 3, 1484}, {0.5f, 6, 0.5f}, colour(kConcrete), false),
      box("PylonBoard", {2959, 6.6f, 1484}, {3.2f, 2.2f, 0.4f}, colour({0.1f, 0.55f, 0.25f}), false),
      signText("PylonText", {2959, 7.1f, 1483.75f}, "GAS", "وقود", 0.45f),
      zone("GasStation", {2975, 1.5f, 1495}, {24, 3, 14}, true, "FillGasTank"),
  });
  int n = 0;
  for (float x : {2965.f, 2985.f})
    for (float z : {1489.f, 1501.f}) parts.push_back(box("Pillar" + std::to_string(++n), {x, 2.6f, z}, {0.5f, 5.2f, 0.5f}, colour(kConcrete)));
  n = 0;
  for (float x : {2969.f, 2975.f, 2981.f}) {
    const std::string k = std::to_string(++n);
    parts.push_back(box("Island" + k, {x, 0.1f, 1495}, {1.4f, 0.2f, 3.2f}, colour(kKerb), false));
    parts.push_back(box("Pump" + k, {x, 0.9f, 1495}, {0.8f, 1.8f, 0.6f}, colour({0.85f, 0.15f, 0.12f})));
    parts.push_back(box("PumpDisplay" + k, {x, 1.4f, 1494.68f}, {0.6f, 0.4f, 0.05f}, colour({0.1f, 0.12f, 0.14f}), false));
    parts.push_back(box("PumpHose" + k, {x + 0.45f, 0.9f, 1494.9f}, {0.06f, 1.0f, 0.06f}, colour({0.08f, 0.08f, 0.08f}), false));
  }
  return group("GasStationArea", std::move(parts));
}

json warehouse() {
  const Rgb metal{0.55f, 0.57f, 0.6f};
  return group("Warehouse", json::array({
                                box("Floor", {2900, 0.06f, 1040}, {60, 0.12f, 40}, colour({0.42f, 0.42f, 0.4f}), true, "warehouse"),
                                box("NorthWall", {2900, 5, 1060}, {60, 10, 0.5f}, colour(metal)),
                                box("SouthWall", {2900, 5, 1020}, {60, 10, 0.5f}, colour(metal)),
                                box("EastWall", {2930, 5, 1040}, {0.5f, 10, 40}, colour(metal)),
                                box("Roof", {2900, 10.2f, 1040}, {61, 0.4f, 41}, colour({0.45f, 0.47f, 0.5f}), false),
                                box("Crates", {2920, 1.5f, 1050}, {6, 3, 4}, colour({0.6f, 0.45f, 0.25f})),
                            }));
}

json camp() {
  // The tent is a room one walks into through the door on its south side: four cloth walls, a
  // roof, a rug and cushions inside.
  const json cloth = colour({0.35f, 0.22f, 0.15f});
  const json inner = colour({0.55f, 0.3f, 0.18f});
  return group("Camp", json::array({
                           box("TentNorth", {3140, 1.5f, 483.7f}, {7.5f, 3, 0.15f}, cloth),
                           box("TentEast", {3143.7f, 1.5f, 480}, {0.15f, 3, 7.5f}, cloth),
                           box("TentWest", {3136.3f, 1.5f, 480}, {0.15f, 3, 7.5f}, cloth),
                           box("TentSouthWest", {3137.6f, 1.5f, 476.3f}, {2.75f, 3, 0.15f}, cloth),
                           box("TentSouthEast", {3142.4f, 1.5f, 476.3f}, {2.75f, 3, 0.15f}, cloth),
                           box("TentLintel", {3140, 2.6f, 476.3f}, {2, 0.8f, 0.15f}, cloth),
                           box("TentRoof", {3140, 3.05f, 480}, {7.9f, 0.12f, 7.9f}, inner, false),
                           box("TentRug", {3140, 0.01f, 480.5f}, {5, 0.02f, 4.5f}, colour({0.62f, 0.12f, 0.14f}), false),
                           box("TentCushionWest", {3137.3f, 0.2f, 481}, {0.8f, 0.4f, 3.5f}, colour({0.2f, 0.3f, 0.55f})),
                           box("TentCushionNorth", {3140, 0.2f, 482.9f}, {4.5f, 0.4f, 0.8f}, colour({0.2f, 0.3f, 0.55f})),
                           box("TentLamp", {3142.8f, 0.6f, 482.8f}, {0.3f, 1.2f, 0.3f}, colour({0.95f, 0.75f, 0.3f})),
                           // The lamp's warm light: the tent's cloth keeps the sun out.
                           json{{"name", "TentLampLight"},
                                {"position", vec({3141.5f, 2.3f, 481})},
                                {"components", json::array({{{"type", "Light"}, {"lightType", "point"}, {"color", colour({1, 0.8f, 0.55f})},
                                                             {"intensity", 1.6f}, {"range", 7}}})}},
                           // The first-person area of the tent (its position and half its scale).
                           zone("CampTentArea", {3140, 1.5f, 480}, {8, 3, 8}, false, "CampFirstPersonAreaTrigger"),
                           json{{"name", "Campfire"},
                                {"position", vec({3140, 0.2f, 470})},
                                {"scale", vec({1.2f, 0.4f, 1.2f})},
                                {"components", json::array({{{"type", "MeshRenderer"}, {"mesh", "cylinder"}, {"color", colour({0.9f, 0.4f, 0.1f})}}})}},
                       }));
}

// Houses along the main street, leaving room for the lots and shops.
json houses() {
  json list = json::array();
  int n = 0;
  auto keepsClear = [](float x, float z) {
    const bool joinLot = x > 2735 && x < 2835 && z > 1300 && z < 1445;
    const bool shops = x > 2855 && x < 3015 && z > 1478 && z < 1525;
    const bool avenue = std::abs(x - 2850) < 20 || std::abs(x - 3200) < 20;
    // The ways from the street to the clothes shop's door and the gas station's forecourt.
    const bool ways = z > 1420 && z < 1480 && (std::abs(x - 2880) < 16 || std::abs(x - 2975) < 20);
    return joinLot || shops || avenue || ways;
  };
  for (float x = 2200; x <= 3700; x += 38) {
    for (float z : {1455.f, 1385.f}) {
      if (keepsClear(x, z)) continue;
      const float w = 18 + static_cast<float>(n % 3) * 4, h = 5 + static_cast<float>(n % 4) * 2.5f;
      ++n;
      list.push_back(house("House" + std::to_string(n), {x, 0, z}, {w, h, 16}, n, {0, 0, z > 1420 ? -1.0f : 1.0f}));
    }
  }
  // Along the showroom avenue, north-east of the showroom.
  for (float z = 1680; z <= 1960; z += 40) {
    ++n;
    list.push_back(house("House" + std::to_string(n), {3240 + static_cast<float>(n % 2) * 8, 0, z},
                         {20, 6 + static_cast<float>(n % 3) * 3, 18}, n, {-1, 0, 0}));
  }
  return group("Houses", std::move(list));
}

json palms() {
  json list = json::array();
  int n = 0;
  for (float x = 2300; x <= 3600; x += 60) {
    if (x > 2740 && x < 2830) continue;  // the join lot
    list.push_back(palm("Palm" + std::to_string(++n), x, 1410));
    list.push_back(palm("Palm" + std::to_string(++n), x + 30, 1430));
  }
  for (float z = 500; z <= 1350; z += 70) list.push_back(palm("Palm" + std::to_string(++n), 2840, z));
  return group("Palms", std::move(list));
}

json dunes() {
  json list = json::array();
  int n = 0;
  // Far away in every direction the viewpoints look, low and wide.
  const float spots[][5] = {{3300, 560, 140, 18, 90},  {3450, 420, 200, 26, 120}, {5900, 980, 260, 30, 160},
                            {5600, 820, 180, 20, 110}, {6100, 1150, 300, 40, 200}, {2600, 1800, 220, 24, 140},
                            {3000, 2000, 260, 30, 150}, {3600, 1850, 240, 22, 130}, {2300, 900, 200, 20, 120},
                            {4300, 1700, 320, 35, 180}, {1500, 1400, 280, 30, 160}, {4800, 500, 260, 28, 150},
                            {6150, 860, 120, 14, 80},  {6050, 780, 90, 10, 60},    {6230, 980, 140, 16, 90},
                            {6000, 950, 160, 18, 100}};
  for (const auto& s : spots) list.push_back(dune("Dune" + std::to_string(++n), s[0], s[1], s[2], s[3], s[4]));
  return group("Dunes", std::move(list));
}

void write(std::ostringstream& out, const json& v, int indent);

bool flat(const json& v) {
  if (v.is_array()) {
    for (const auto& x : v)
      if (x.is_structured()) return false;
    return true;
  }
  if (v.is_object()) {
    for (const auto& [k, x] : v.items())
      if (x.is_object() || (x.is_array() && !flat(x))) return false;
    return true;
  }
  return true;
}

void writeOneLine(std::ostringstream& out, const json& v) {
  if (v.is_array()) {
    out << '[';
    bool first = true;
    for (const auto& x : v) {
      if (!first) out << ", ";
      first = false;
      writeOneLine(out, x);
    }
    out << ']';
  } else if (v.is_object()) {
    out << '{';
    bool first = true;
    for (const auto& [k, x] : v.items()) {
      if (!first) out << ", ";
      first = false;
      out << json(k).dump() << ": ";
      writeOneLine(out, x);
    }
    out << '}';
  } else if (v.is_number_float()) {
    const double d = v.get<double>();
    const double r = std::round(d * 1000) / 1000;
    if (r == std::floor(r)) out << static_cast<long long>(r);
    else out << json(r).dump();
  } else {
    out << v.dump();
  }
}

void write(std::ostringstream& out, const json& v, int indent) {
  const std::string pad(static_cast<size_t>(indent) * 2, ' ');
  if (flat(v)) {
    std::ostringstream line;
    writeOneLine(line, v);
    if (!v.is_object() || line.str().size() + pad.size() < 110) {
      out << line.str();
      return;
    }
  }
  if (v.is_array()) {
    out << "[\n";
    for (size_t i = 0; i < v.size(); ++i) {
      out << pad << "  ";
      write(out, v[i], indent + 1);
      out << (i + 1 < v.size() ? ",\n" : "\n");
    }
    out << pad << ']';
  } else {
    out << "{\n";
    size_t i = 0;
    for (const auto& [k, x] : v.items()) {
      out << pad << "  " << json(k).dump() << ": ";
      write(out, x, indent + 1);
      out << (++i < v.size() ? ",\n" : "\n");
    }
    out << pad << '}';
  }
}

}  // namespace

nlohmann::ordered_json TownGenerator::townMap() {
  json roadList = json::array();
  for (const auto& r : roads()) roadList.push_back(road(r));
  // The town never moves: its parts merge into a few meshes per 200 m cell (see StaticBatch).
  return json{{"name", "TownMap"},
              {"components", json::array({{{"type", "StaticBatch"}, {"cellSize", 200}}})},
              {"children", json::array({ground(), group("Roads", std::move(roadList)), spawnLots(), carShowroom(),
                                        clothesShop(), gasStation(), warehouse(), camp(), houses(), pavements(), palms(), dunes()})}};
}

std::string TownGenerator::format(const nlohmann::ordered_json& value) {
  std::ostringstream out;
  write(out, value, 0);
  out << '\n';
  return out.str();
}

}  // namespace tools
