#pragma once
// Binds scene objects to registered products when it starts: each pair's product gets the
// pair's object as its productGameobject (the showroom's cars, for instance). The pairs come
// with the scene; a description names them by product id and object path:
//   { "type": "TarvexProductGameobjectLoader",
//     "pairs": [ { "product": "2-1-1-17", "gameObject": "Showroom/MiaMelodic2017_17" } ] }
#include <memory>
#include <string>
#include <vector>

#include "catalog/TarvexProduct.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

namespace catalog {

class TarvexProductGameobjectLoader : public engine::Component {
  ENGINE_COMPONENT(TarvexProductGameobjectLoader)

 public:
  struct Pair {
    std::shared_ptr<TarvexProduct> product;
    engine::Ref<engine::GameObject> gameObject;
  };
  std::vector<Pair> tarvexProductGameObjectPairList;
  // Scene references that no behaviour reads.
  std::vector<std::shared_ptr<TarvexProduct>> products;
  engine::Ref<engine::GameObject> carsRootGameobject;

  // Reads the pairs by reference; they are resolved when the loader starts.
  void configure(const nlohmann::json& settings) override;
  void start() override;

 private:
  struct Reference {
    std::string productId, gameObjectPath;
  };
  std::vector<Reference> references_;
};

}  // namespace catalog
