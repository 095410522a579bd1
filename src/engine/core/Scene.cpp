/*
 * Builds object trees from JSON descriptions, singly, from templates or as whole scenes. A
 * description is first merged over its chain of templates, then created as an inactive root with
 * its components and children, and the root's active flag is set only once the tree is complete. A
 * SceneError or JSON error on the way removes the half-built tree and surfaces as a SceneError
 * naming the path to the bad object. Loads asked for asynchronously wait in pending_ until
 * update() runs them, each in one go.
 */
#include "engine/core/Scene.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "engine/core/Device.h"

namespace engine {

// Created on first use, so it is ready even when a static initialiser in another file needs it
// first.
std::map<std::string, ComponentTypes::Factory>& ComponentTypes::registry() {
  static std::map<std::string, Factory> types;
  return types;
}

const ComponentTypes::Factory* ComponentTypes::find(const std::string& name) {
  auto& r = registry();
  auto it = r.find(name);
  return it == r.end() ? nullptr : &it->second;
}

void SceneManager::registerScene(const std::string& name, Builder builder) { builders_[name] = std::move(builder); }

void SceneManager::registerTemplate(const std::string& name, nlohmann::json description) {
  templates_[name] = std::move(description);
}

bool SceneManager::hasTemplate(const std::string& name) const {
  return templates_.count(name) > 0 || device_.resources().contentFile("templates/" + name).has_value();
}

const nlohmann::json& SceneManager::templateDescription(const std::string& name) {
  auto it = templates_.find(name);
  if (it != templates_.end()) return it->second;
  auto text = device_.resources().contentText("templates/" + name);
  if (!text) throw SceneError(fmt::format("no template named '{}'", name));
  try {
    // A file is read once and then served from templates_. The parse runs before the entry is
    // made, so a failed one leaves nothing behind and the next call tries again.
    return templates_[name] = nlohmann::json::parse(*text);
  } catch (const nlohmann::json::exception& e) {
    throw SceneError(fmt::format("template '{}' is not valid JSON: {}", name, e.what()));
  }
}

Vec3 readVec3(const nlohmann::json& settings, const char* key, const Vec3& fallback) {
  // Only a missing key gives the fallback; a key present with null, text or two numbers throws.
  if (!settings.contains(key)) return fallback;
  const auto& v = settings.at(key);
  if (!v.is_array() || v.size() != 3 || !v[0].is_number() || !v[1].is_number() || !v[2].is_number())
    throw SceneError(fmt::format("'{}' must be a list of three numbers", key));
  return {v[0].get<float>(), v[1].get<float>(), v[2].get<float>()};
}

namespace {

// The description with its template's fields under it: own fields win, component and child
// lists are appended to the template's.
nlohmann::json merged(const nlohmann::json& base, const nlohmann::json& own) {
  nlohmann::json out = base;
  for (auto it = own.begin(); it != own.end(); ++it) {
    // Dropped so that a "template" left in the result is the base's own, which resolve follows
    // next.
    if (it.key() == "template") continue;
    if ((it.key() == "components" || it.key() == "children") && out.contains(it.key())) {
      // Base components [A, B] with own [C] give [A, B, C]. Other fields, such as a position, are
      // replaced whole.
      for (const auto& item : it.value()) out[it.key()].push_back(item);
    } else {
      out[it.key()] = it.value();
    }
  }
  return out;
}
}  // namespace

nlohmann::json SceneManager::resolve(const nlohmann::json& description) {
  if (!description.is_object() || !description.contains("template")) return description;
  const std::string name = description.at("template").get<std::string>();
  nlohmann::json base = templateDescription(name);
  // A template may itself start from another.
  for (int guard = 0; base.contains("template"); ++guard) {
    if (guard > 32) throw SceneError(fmt::format("template '{}' includes itself", name));
    // If A starts from B and B from C, the first pass lays A over B and keeps B's "template", the
    // second lays that over C, and the loop ends. After 33 passes the guard throws, for a cycle or
    // a longer chain alike.
    base = merged(templateDescription(base.at("template").get<std::string>()), base);
  }
  return merged(base, description);
}

GameObject* SceneManager::buildInactive(const nlohmann::json& descIn, GameObject* parent, int depth) {
  // Catches templates that contain themselves through their children, which resolve cannot see
  // because it follows only the "template" field of one object.
  if (depth > 32) throw SceneError("templates nest too deeply (a template that includes itself?)");
  if (!descIn.is_object()) throw SceneError("an object description must be a JSON object");
  const nlohmann::json desc = resolve(descIn);
  const std::string name = desc.value("name", std::string("Object"));
  World& world = device_.world();
  GameObject* go = world.createObject(name, parent);
  // Only the root of a tree is built inactive; children keep their own flags and follow it.
  if (depth == 0) go->setActive(false);
  try {
    go->setTag(desc.value("tag", std::string("Untagged")));
    go->setLayer(desc.value("layer", 0));
    go->transform().setLocalPosition(readVec3(desc, "position", {0, 0, 0}));
    go->transform().setLocalEulerAngles(readVec3(desc, "rotation", {0, 0, 0}));
    go->transform().setLocalScale(readVec3(desc, "scale", {1, 1, 1}));
    if (desc.contains("components")) {
      for (const auto& cd : desc.at("components")) {
        const std::string type = cd.value("type", std::string());
        const auto* factory = ComponentTypes::find(type);
        // A part that only a later layer of the game brings (a car's seats, in a driving test
        // without the avatar) is marked optional: left out where its type is not registered.
        if (!factory && cd.value("optional", false)) continue;
        if (!factory) throw SceneError(fmt::format("unknown component type '{}'", type));
        Component* c = (*factory)(*go);
        try {
          c->configure(cd);
          if (cd.contains("enabled")) c->setEnabled(cd.at("enabled").get<bool>());
        } catch (const nlohmann::json::exception& e) {
          // Adds the component type; the handlers below then add the object names.
          throw SceneError(fmt::format("settings of {}: {}", type, e.what()));
        }
      }
    }
    if (desc.contains("children"))
      for (const auto& child : desc.at("children")) buildInactive(child, go, depth + 1);
    if (depth > 0 && !desc.value("active", true)) go->setActive(false);
  } catch (const SceneError& e) {
    // Only the root is destroyed, as the children hang under it. Each level puts its name in
    // front, so a bad part in a child reads "Car > Wheel > unknown component type 'X'".
    if (depth == 0) world.destroyImmediate(go);
    throw SceneError(fmt::format("{} > {}", name, e.what()));
  } catch (const nlohmann::json::exception& e) {
    if (depth == 0) world.destroyImmediate(go);
    throw SceneError(fmt::format("{}: {}", name, e.what()));
  }
  if (depth == 0) go->setName(name);
  return go;
}

GameObject* SceneManager::build(const nlohmann::json& description, GameObject* parent) {
  GameObject* go = buildInactive(description, parent, 0);
  go->setActive(description.value("active", true));
  return go;
}

GameObject* SceneManager::instantiate(const std::string& templateName, const Vec3& position, const Quat& rotation,
                                      GameObject* parent) {
  GameObject* go = buildInactive(nlohmann::json{{"template", templateName}}, parent, 0);
  // Placed while still inactive, so the object is in position before it is activated. The
  // template's scale stays.
  go->transform().setPosition(position);
  go->transform().setRotation(rotation);
  go->setActive(templateDescription(templateName).value("active", true));
  return go;
}

void SceneManager::loadScene(const std::string& name) {
  World& world = device_.world();
  // A copy, so destroying objects cannot disturb the list being walked.
  std::vector<GameObject*> roots = world.roots();
  for (GameObject* g : roots)
    if (!g->persistent()) world.destroy(g);
  active_ = name;
  auto builder = builders_.find(name);
  // A registered builder wins over a scene file of the same name.
  if (builder != builders_.end()) {
    builder->second(device_);
    return;
  }
  auto text = device_.resources().contentText("scenes/" + name);
  if (!text) throw SceneError(fmt::format("no scene named '{}'", name));
  nlohmann::json scene;
  try {
    scene = nlohmann::json::parse(*text);
  } catch (const nlohmann::json::exception& e) {
    throw SceneError(fmt::format("scene '{}' is not valid JSON: {}", name, e.what()));
  }
  for (const auto& object : scene.value("objects", nlohmann::json::array())) build(object);
}

// Only queues the load; the caller keeps the shared SceneLoad and watches isDone and error.
std::shared_ptr<SceneLoad> SceneManager::loadSceneAsync(const std::string& name) {
  auto load = std::make_shared<SceneLoad>();
  load->name = name;
  pending_.push_back(load);
  return load;
}

void SceneManager::update() {
  if (pending_.empty()) return;
  // Taken out first, so a load requested while these run goes into pending_ for the next update
  // instead of changing the list being walked.
  auto loads = std::move(pending_);
  pending_.clear();
  for (auto& load : loads) {
    try {
      loadScene(load->name);
    } catch (const std::exception& e) {
      load->error = e.what();
      device_.log().error("Scene {} failed to load: {}", load->name, e.what());
    }
    load->progress = 1;
    // Also set after a failure, so code waiting on isDone goes on; error then holds the reason.
    load->isDone = true;
  }
}

}  // namespace engine
