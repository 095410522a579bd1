#include "tools/town/CarGenerator.h"

#include <cmath>

namespace tools {

using json = nlohmann::ordered_json;

namespace {

constexpr float kLength = 4.3f;  // every body: the chassis' lamps stand at z = ±2.16
constexpr float kHalf = kLength / 2;
constexpr float kPi = 3.14159265f;

struct Rgb {
  float r, g, b;
};
constexpr Rgb kGlass{0.13f, 0.18f, 0.24f};
constexpr Rgb kTrim{0.09f, 0.09f, 0.1f};    // bumpers, grille, mirrors' undersides
constexpr Rgb kChrome{0.82f, 0.83f, 0.86f};
constexpr Rgb kHeadlamp{1.0f, 0.96f, 0.82f};
constexpr Rgb kTailLamp{0.38f, 0.04f, 0.04f};  // the housing; the chassis' brake lamp lights over it
constexpr Rgb kBedLiner{0.12f, 0.12f, 0.13f};

json rgb(Rgb c) { return json::array({c.r, c.g, c.b}); }
json v3(float x, float y, float z) { return json::array({x, y, z}); }

json renderer(const json& mesh, Rgb colour, bool lit = true) {
  json r{{"type", "MeshRenderer"}, {"mesh", mesh}, {"color", rgb(colour)}};
  if (!lit) r["lit"] = false;
  return r;
}

json box(const std::string& name, float x, float y, float z, float sx, float sy, float sz, Rgb colour,
         bool lit = true, json rotation = nullptr) {
  json o{{"name", name}, {"position", v3(x, y, z)}};
  if (!rotation.is_null()) o["rotation"] = std::move(rotation);
  o["scale"] = v3(sx, sy, sz);
  o["components"] = json::array({renderer("box", colour, lit)});
  return o;
}

// A left and a right copy of a part, mirrored across the car's middle (x -> -x).
void pair(json& children, const std::string& name, float x, float y, float z, float sx, float sy, float sz, Rgb colour,
          bool lit = true) {
  children.push_back(box(name + "L", -x, y, z, sx, sy, sz, colour, lit));
  children.push_back(box(name + "R", x, y, z, sx, sy, sz, colour, lit));
}

json prism(const std::string& name, const std::vector<std::pair<float, float>>& outline, float width, float topWidth,
           Rgb colour) {
  json points = json::array();
  for (const auto& [z, y] : outline) points.push_back(json::array({z, y}));
  json mesh{{"prism", points}, {"width", width}, {"topWidth", topWidth}};
  return json{{"name", name}, {"components", json::array({renderer(mesh, colour)})}};
}

// The proportions of a body class (metres, car-local).
struct Proportions {
  float width;         // the painted body
  float bottom;        // its underside
  float noseTop;       // the top of the nose, at the front
  float belt;          // the waist line, where the glass starts
  float tail;          // the top of the tail, at the back
  float roof;
  float screenBase, roofFront, roofRear, rearBase;  // z of the cabin's corners
  float cabinInset;    // the cabin's lean: how much narrower its top is than the body
};

Proportions proportionsOf(CarGenerator::BodyClass body) {
  using B = CarGenerator::BodyClass;
  switch (body) {
    case B::Sports: return {1.82f, 0.24f, 0.6f, 0.8f, 0.84f, 1.16f, 0.5f, -0.3f, -0.9f, -1.7f, 0.42f};
    case B::Classic: return {1.8f, 0.3f, 0.86f, 0.94f, 0.92f, 1.4f, 0.55f, 0.1f, -0.75f, -1.2f, 0.3f};
    case B::Suv: return {1.78f, 0.38f, 0.96f, 1.08f, 1.06f, 1.86f, 1.0f, 0.55f, -1.95f, -2.08f, 0.24f};
    case B::Pickup: return {1.76f, 0.38f, 0.94f, 1.04f, 1.04f, 1.8f, 1.0f, 0.6f, -0.5f, -0.56f, 0.26f};
    case B::Saloon: break;
  }
  return {1.78f, 0.28f, 0.76f, 0.92f, 0.9f, 1.42f, 0.78f, 0.05f, -0.85f, -1.45f, 0.34f};
}

}  // namespace

const std::vector<CarGenerator::Car>& CarGenerator::cars() {
  using B = BodyClass;
  static const std::vector<Car> list = {
      {"Takashima4ever2018_1", B::Saloon, {0.85f, 0.12f, 0.1f}},
      {"toyotaHilux1990_2", B::Pickup, {0.95f, 0.95f, 0.95f}},
      {"BenjaminWarmbloodshelbster2018_3", B::Sports, {0.1f, 0.2f, 0.55f}},
      {"HokkaidoOctane2017_4", B::Saloon, {0.95f, 0.55f, 0.05f}},
      {"KumamotoSword2017_5", B::Saloon, {0.15f, 0.15f, 0.16f}},
      {"chevroletCamaroZL12014_6", B::Classic, {0.95f, 0.8f, 0.1f}},
      {"toyotaShas2008_7", B::Pickup, {0.55f, 0.58f, 0.62f}},
      {"KangaroosBernhard2017_8", B::Saloon, {0.1f, 0.45f, 0.2f}},
      {"toyotaJ71Kabsula2013_9", B::Suv, {0.6f, 0.05f, 0.1f}},
      {"bmwM42014_10", B::Saloon, {0.05f, 0.55f, 0.75f}},
      {"chevroletCorvette2014_11", B::Sports, {0.85f, 0.85f, 0.8f}},
      {"dodgeChallenger2010_12", B::Classic, {0.35f, 0.1f, 0.45f}},
      {"fordMustangRTR2016_13", B::Classic, {0.9f, 0.3f, 0.45f}},
      {"gt862013_14", B::Sports, {0.2f, 0.25f, 0.3f}},
      {"lexusLx5702016_15", B::Suv, {0.8f, 0.65f, 0.45f}},
      {"AudiR8V10GT2011_16", B::Sports, {0.95f, 0.2f, 0.05f}},
      {"MiaMelodic2017_17", B::Saloon, {0.3f, 0.7f, 0.9f}},
      {"BennyCT2017_18", B::Saloon, {0.7f, 0.75f, 0.2f}},
      {"HokkaidoZilla2017_19", B::Saloon, {0.05f, 0.05f, 0.35f}},
      {"WayneDestrier2018_20", B::Saloon, {0.98f, 0.4f, 0.6f}},
      {"ElfriedePocketRocket2018_21", B::Saloon, {0.45f, 0.3f, 0.15f}},
      {"Lambertotifone2018_22", B::Sports, {0.75f, 0.05f, 0.05f}},
      {"WaynePythonDCR2017_23", B::Saloon, {0.25f, 0.55f, 0.35f}},
      {"ElfriedeX63SMG2018_24", B::Suv, {0.9f, 0.9f, 0.3f}},
      {"VittorioMiami2018_25", B::Saloon, {0.4f, 0.4f, 0.45f}},
      {"KumamotoXSN2018_26", B::Sports, {0.1f, 0.35f, 0.65f}},
      {"MountainRaptor2018_29", B::Pickup, {0.6f, 0.45f, 0.3f}},
  };
  return list;
}

json CarGenerator::carTemplate(const Car& car) {
  const Proportions p = proportionsOf(car.body);
  const Rgb paint{car.paint[0], car.paint[1], car.paint[2]};
  const bool classic = car.body == BodyClass::Classic;
  const bool pickup = car.body == BodyClass::Pickup;
  const float w = p.width, hw = w / 2;
  json shell = json::array();

  // The painted body: the side outline from the rear bumper round the nose and back over the
  // bonnet and the boot (convex: the bonnet rises to the waist, the boot falls to the tail).
  shell.push_back(prism("Paint",
                        {{-kHalf, p.bottom + 0.08f},
                         {-kHalf + 0.1f, p.bottom},
                         {kHalf - 0.1f, p.bottom},
                         {kHalf, p.bottom + 0.08f},
                         {kHalf, p.noseTop - 0.06f},
                         {kHalf - 0.14f, p.noseTop},
                         {p.screenBase, p.belt},
                         {p.rearBase - 0.1f, p.belt},
                         {-kHalf + 0.12f, p.tail},
                         {-kHalf, p.tail - 0.06f}},
                        w, w, paint));

  // The cabin: glass all round, under a painted roof held by painted pillars.
  const float cabinWidth = w - 0.1f, topWidth = cabinWidth - p.cabinInset;
  shell.push_back(prism("Cabin", {{p.screenBase, p.belt}, {p.roofFront, p.roof}, {p.roofRear, p.roof}, {p.rearBase, p.belt}},
                        cabinWidth, topWidth, kGlass));
  shell.push_back(prism("Roof",
                        {{p.roofFront + 0.03f, p.roof - 0.02f},
                         {p.roofFront - 0.02f, p.roof + 0.03f},
                         {p.roofRear + 0.02f, p.roof + 0.03f},
                         {p.roofRear - 0.03f, p.roof - 0.02f}},
                        topWidth + 0.04f, topWidth + 0.02f, paint));
  {
    // Pillars lean with the cabin's sides; the front ones also lie along the windscreen.
    const float height = p.roof - p.belt;
    const float lean = std::atan2((cabinWidth - topWidth) * 0.5f, height) * 180 / kPi;
    const float midY = (p.belt + p.roof) / 2;
    const float sideX = (cabinWidth + topWidth) / 4 + 0.012f;
    const float screenLength = std::hypot(p.screenBase - p.roofFront, height);
    const float screenTilt = -std::atan2(p.screenBase - p.roofFront, height) * 180 / kPi;
    const float rearLength = std::hypot(p.roofRear - p.rearBase, height);
    const float rearTilt = std::atan2(p.roofRear - p.rearBase, height) * 180 / kPi;
    for (float side : {-1.0f, 1.0f}) {
      const std::string s = side < 0 ? "L" : "R";
      shell.push_back(box("PillarA" + s, side * sideX, midY, (p.screenBase + p.roofFront) / 2, 0.07f, screenLength, 0.08f,
                          paint, true, v3(screenTilt, 0, side * lean)));
      shell.push_back(box("PillarB" + s, side * sideX, midY, (p.roofFront + p.roofRear) / 2 - 0.05f, 0.07f, height, 0.1f,
                          paint, true, v3(0, 0, side * lean)));
      shell.push_back(box("PillarC" + s, side * sideX, midY, (p.roofRear + p.rearBase) / 2, 0.07f, rearLength, 0.14f,
                          paint, true, v3(rearTilt, 0, side * lean)));
    }
  }

  // Bumpers and the grille.
  const Rgb bumper = classic ? kChrome : kTrim;
  shell.push_back(box("FrontBumper", 0, p.bottom + 0.1f, kHalf + 0.03f, w + 0.04f, 0.18f, 0.1f, bumper));
  shell.push_back(box("RearBumper", 0, p.bottom + 0.1f, -kHalf - 0.03f, w + 0.04f, 0.18f, 0.1f, bumper));
  const float grilleY = (p.bottom + 0.2f + p.noseTop - 0.06f) / 2;
  shell.push_back(box("Grille", 0, grilleY, kHalf + 0.006f, w * (classic ? 0.6f : 0.42f), p.noseTop - p.bottom - 0.3f,
                      0.02f, classic ? kChrome : kTrim));

  // Head lamps glow (unlit); round ones on a classic.
  const float lampY = p.noseTop - 0.13f;
  if (classic) {
    for (float side : {-1.0f, 1.0f}) {
      json lamp{{"name", std::string("Headlamp") + (side < 0 ? "L" : "R")},
                {"position", v3(side * (hw - 0.22f), lampY, kHalf + 0.005f)},
                {"rotation", v3(90, 0, 0)},
                {"scale", v3(0.2f, 0.015f, 0.2f)},
                {"components", json::array({renderer("cylinder", kHeadlamp, false)})}};
      shell.push_back(lamp);
    }
  } else {
    pair(shell, "Headlamp", hw - 0.27f, lampY, kHalf + 0.005f, 0.36f, 0.1f, 0.02f, kHeadlamp, false);
  }
  // Tail lamp housings behind the chassis' brake lamps, which light over them.
  pair(shell, "TailLamp", 0.6f, 0.75f, -kHalf - 0.006f, 0.38f, 0.16f, 0.02f, kTailLamp);

  // Mirrors; on the tall bodies, black arch trims over the wheels (which stand a little outside
  // the body).
  pair(shell, "Mirror", hw + 0.06f, p.belt + 0.07f, p.screenBase - 0.12f, 0.12f, 0.08f, 0.14f, paint);
  if (car.body == BodyClass::Suv || pickup)
    for (float z : {1.3f, -1.3f})
      pair(shell, std::string("Arch") + (z > 0 ? "Front" : "Rear"), hw + 0.03f, 0.76f, z, 0.12f, 0.12f, 0.9f, kTrim);

  // What a class has of its own.
  switch (car.body) {
    case BodyClass::Pickup: {
      // The open bed behind the cab: a dark floor inside painted walls and a tailgate.
      const float bedFront = p.rearBase - 0.08f, bedBack = -kHalf + 0.04f;
      const float bedLength = bedFront - bedBack, bedMiddle = (bedFront + bedBack) / 2;
      shell.push_back(box("BedFloor", 0, p.belt + 0.004f, bedMiddle, w - 0.16f, 0.01f, bedLength - 0.1f, kBedLiner));
      pair(shell, "BedWall", hw - 0.04f, p.belt + 0.09f, bedMiddle, 0.08f, 0.18f, bedLength, paint);
      shell.push_back(box("BedFront", 0, p.belt + 0.09f, bedFront, w, 0.18f, 0.08f, paint));
      shell.push_back(box("Tailgate", 0, p.belt + 0.09f, bedBack, w, 0.18f, 0.08f, paint));
      break;
    }
    case BodyClass::Suv:
      pair(shell, "RoofRail", topWidth / 2 - 0.08f, p.roof + 0.07f, (p.roofFront + p.roofRear) / 2, 0.04f, 0.04f,
           p.roofFront - p.roofRear - 0.2f, kTrim);
      break;
    case BodyClass::Sports: {
      // A rear wing on two struts.
      const float z = -kHalf + 0.22f;
      shell.push_back(box("Wing", 0, p.tail + 0.2f, z, w - 0.16f, 0.03f, 0.26f, kTrim));
      pair(shell, "WingStrut", 0.5f, p.tail + 0.1f, z, 0.04f, 0.2f, 0.1f, kTrim);
      break;
    }
    case BodyClass::Classic:
      // A chrome strip along each side at the waist.
      pair(shell, "Strip", hw + 0.004f, p.belt - 0.12f, 0, 0.01f, 0.03f, kLength - 0.4f, kChrome);
      break;
    case BodyClass::Saloon:
      break;
  }

  return json{{"template", "CarChassis"}, {"name", car.name}, {"children", json::array({json{{"name", "Shell"},
                {"components", json::array({json{{"type", "StaticBatch"}, {"keep", json::array({"Paint"})}}})},
                {"children", shell}}})}};
}

}  // namespace tools
