#include "catalog/ProductLook.h"

#include <algorithm>
#include <map>
#include <memory>

#include <spdlog/spdlog.h>

#include "engine/core/Device.h"
#include "engine/render/ContentValues.h"
#include "engine/render/Renderer.h"

namespace catalog {

namespace {

// Pictures of products, read once per device; a missing one is remembered as none.
struct ProductTextures {
  std::map<std::string, std::shared_ptr<engine::Texture>> byPath;
};

std::shared_ptr<engine::Texture> textureOf(engine::Device& device, const std::string& path) {
  if (path.empty()) return nullptr;
  auto& cache = device.global<ProductTextures>().byPath;
  auto it = cache.find(path);
  if (it != cache.end()) return it->second;
  std::shared_ptr<engine::Texture> texture;
  for (const std::string& file : {path + ".png", path}) {
    if (!device.resources().contentFile(file)) continue;
    try {
      texture = engine::textureFromContent(device, file);
    } catch (const std::exception& e) {
      device.log().warn("product picture {}: {}", file, e.what());
    }
    break;
  }
  cache[path] = texture;
  return texture;
}

}  // namespace

void ProductLook::show(engine::GameObject& object, const TarvexProduct& product) {
  object.setActive(true);
  // Every drawing of the item takes the look: a wardrobe item may be made of parts (the legs of
  // trousers, a pair of shoes).
  const auto texture = textureOf(object.device(), product.productGameobjectStruct.texture);
  const engine::Vec4& c = product.productGameobjectStruct.color;
  const engine::Color color{std::min(c.r, 1.0f), std::min(c.g, 1.0f), std::min(c.b, 1.0f), std::min(c.a, 1.0f)};
  for (engine::Renderer* renderer : object.getComponentsInChildren<engine::Renderer>(true)) {
    auto material = std::make_shared<engine::Material>(renderer->material ? *renderer->material : engine::Material{});
    material->texture = texture;
    material->color = color;
    renderer->material = std::move(material);
  }
}

void ProductLook::activateAndChangeMaterial(const TarvexProduct& product) {
  if (engine::GameObject* object = product.productGameobjectStruct.productGameobject.get()) show(*object, product);
}

}  // namespace catalog
