/*
 * Builds the showroom's display cars by reducing each car's template to the parts that draw.
 * build() walks the product registry, has drawingOnly() filter the description recursively, places
 * the result at the configured spot and stores the new object in its product. The objects start
 * inactive, and the work is done once per component.
 */
#include "shop/CarShowroomModels.h"

#include <spdlog/spdlog.h>

#include "account/UserInformation.h"
#include "catalog/TarvexProducts.h"
#include "engine/core/Device.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"

namespace shop {

namespace {
// The component types a model keeps: what draws a car's shape.
bool draws(const std::string& type) { return type == "MeshRenderer" || type == "StaticBatch"; }
// The lamps are left out: a car's light manager switches them, and a model has none.
bool leftOut(const nlohmann::json& child) { return child.value("name", std::string()) == "Lights"; }
}  // namespace

// A missing key keeps the value the field already has.
void CarShowroomModels::configure(const nlohmann::json& s) {
  spot = engine::readVec3(s, "spot", spot);
  yaw = s.value("yaw", yaw);
}

nlohmann::json CarShowroomModels::drawingOnly(engine::Device& device, const nlohmann::json& description) {
  const nlohmann::json desc = device.scenes().resolve(description);
  nlohmann::json out = nlohmann::json::object();
  // Only these keys are carried over; anything else in the description is dropped.
  for (const char* key : {"name", "position", "rotation", "scale", "active"})
    if (desc.contains(key)) out[key] = desc[key];
  nlohmann::json components = nlohmann::json::array();
  for (const auto& c : desc.value("components", nlohmann::json::array()))
    if (draws(c.value("type", std::string()))) components.push_back(c);
  nlohmann::json children = nlohmann::json::array();
  for (const auto& child : desc.value("children", nlohmann::json::array())) {
    // Skips the child with everything below it, even parts that would draw.
    if (leftOut(child)) continue;
    nlohmann::json kept = drawingOnly(device, child);
    if (!kept.is_null()) children.push_back(std::move(kept));
  }
  // An object that draws nothing is still kept when something below it does, because its transform
  // places that child. A group holding one wheel mesh stays; a group holding only a sound becomes
  // null, and the caller drops it.
  if (components.empty() && children.empty()) return nullptr;
  out["components"] = std::move(components);
  out["children"] = std::move(children);
  return out;
}

void CarShowroomModels::build() {
  if (built_) return;
  // Set before the work, so a later call returns at once however this one ends.
  built_ = true;
  catalog::TarvexProducts* registry = catalog::TarvexProducts::instance(device());
  if (!registry) {
    log().error("Car showroom: no product registry; no cars to show");
    return;
  }
  engine::GameObject* models = world().createObject("Models", &gameObject());
  int made = 0;
  for (const auto& product : registry->pList) {
    if (!account::UserInformation::isCar(*product)) continue;
    const std::string name(product->className());
    nlohmann::json model;
    try {
      model = drawingOnly(device(), nlohmann::json{{"template", name}});
    } catch (const std::exception& e) {
      // A template that cannot be resolved costs only its own car; the loop goes on with the next
      // product.
      log().error("Car showroom: no model of {}: {}", name, e.what());
      continue;
    }
    if (model.is_null()) continue;
    model["name"] = name;
    // Replaces the template's own placement, so every model stands on the same spot; they start
    // inactive and so do not overlap on screen.
    model["position"] = {spot.x, spot.y, spot.z};
    model["rotation"] = {0, yaw, 0};
    model["active"] = false;
    engine::GameObject* object = device().scenes().build(model, models);
    product->productGameobjectStruct.productGameobject = object;
    ++made;
  }
  log().info("Car showroom: {} car models on the turntable", made);
}

}  // namespace shop
