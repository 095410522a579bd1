/*
 * Turns pairs of text references into live links between products and scene objects, in two steps.
 * configure only stores ids and paths; start looks them up in the registry and the world and
 * appends what it found to tarvexProductGameObjectPairList. Its last loop then writes each pair's
 * object onto the shared product.
 */
#include "catalog/TarvexProductGameobjectLoader.h"

#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

#include "catalog/TarvexProducts.h"
#include "engine/core/World.h"

namespace catalog {

void TarvexProductGameobjectLoader::configure(const nlohmann::json& settings) {
  auto pairs = settings.find("pairs");
  if (pairs == settings.end() || !pairs->is_array()) return;
  for (const auto& p : *pairs) {
    if (!p.is_object() || !p.value("product", nlohmann::json()).is_string() ||
        !p.value("gameObject", nlohmann::json()).is_string()) {
      log().error("TarvexProductGameobjectLoader: a pair needs a \"product\" id and a \"gameObject\" path");
      continue;
    }
    references_.push_back({p["product"].get<std::string>(), p["gameObject"].get<std::string>()});
  }
}

void TarvexProductGameobjectLoader::start() {
  if (TarvexProducts* registry = TarvexProducts::instance(device())) {
    for (const auto& r : references_) {
      auto product = registry->pList.find(r.productId);
      // "Showroom/MiaMelodic2017_17" looks up "Showroom" in the world, then "MiaMelodic2017_17"
      // below it. Without a slash the whole path goes to the world lookup.
      const size_t slash = r.gameObjectPath.find('/');
      engine::GameObject* object = world().find(r.gameObjectPath.substr(0, slash));
      if (object && slash != std::string::npos) object = object->find(r.gameObjectPath.substr(slash + 1));
      if (!product || !object) {
        log().error("TarvexProductGameobjectLoader: cannot pair product {} with {}", r.productId, r.gameObjectPath);
        continue;
      }
      tarvexProductGameObjectPairList.push_back({product, engine::Ref<engine::GameObject>(object)});
    }
  }
  references_.clear();
  // Covers pairs that were in the list before start as well, even when the device has no registry.
  for (const auto& pair : tarvexProductGameObjectPairList)
    if (pair.product) pair.product->productGameobjectStruct.productGameobject = pair.gameObject;
}

}  // namespace catalog
