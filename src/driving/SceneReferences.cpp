/*
 * Turns content paths into objects and measures touch strips for the input code. objectAt does the
 * search, and componentAt builds on it, calling reportMissingComponent only when the object exists
 * without the wanted component, so a failed reference logs one error. Callers get null then and
 * have to check for it.
 */
#include "driving/SceneReferences.h"

#include <spdlog/spdlog.h>

#include <algorithm>

#include "engine/core/World.h"
#include "engine/gui/Canvas.h"
#include "engine/gui/EventSystem.h"
#include "engine/gui/RectTransform.h"

namespace driving {

engine::GameObject* objectAt(const engine::Component& from, const std::string& path, const char* setting) {
  engine::GameObject& self = from.gameObject();
  if (path.empty()) return &self;
  if (engine::GameObject* below = self.find(path)) return below;
  // Then below each ancestor, nearest first: the parts of one scene template name each other
  // wherever the template is placed.
  for (engine::GameObject* up = self.parent(); up; up = up->parent())
    if (engine::GameObject* go = up->find(path)) return go;
  // At the roots the first part must name the root itself: "Dashboard/Speed/Hundreds" picks a root
  // "Dashboard" and searches "Speed/Hundreds" below it. If several roots share the name, the next
  // one is tried.
  const size_t slash = path.find('/');
  const std::string first = path.substr(0, slash);
  for (engine::GameObject* root : from.world().roots()) {
    if (root->name() != first || root->destroyed()) continue;
    if (slash == std::string::npos) return root;
    if (engine::GameObject* go = root->find(path.substr(slash + 1))) return go;
  }
  from.log().error("{} on {}: '{}' ({}) names no object", from.typeName(), self.name(), path, setting);
  return nullptr;
}

void reportMissingComponent(const engine::Component& from, const std::string& path, const char* setting) {
  from.log().error("{} on {}: '{}' ({}) lacks the component it should name", from.typeName(), from.gameObject().name(),
                   path, setting);
}

StripGeometry stripGeometry(const engine::RectTransform& strip, const engine::Canvas* canvas) {
  const float scale = canvas ? canvas->scaleFactor() : strip.scaleFactor();
  const engine::Rect r = strip.screenRect();
  StripGeometry g;
  g.centre = {r.x + r.width * 0.5f, r.y + r.height * 0.5f};
  // The floor of 1 keeps a strip of no size from causing a division by zero in callers that divide
  // by the half size.
  g.halfSize = {std::max(1.0f, strip.size().x * scale * 0.5f), std::max(1.0f, strip.size().y * scale * 0.5f)};
  return g;
}

engine::EventTrigger* pointerEventsOf(engine::Component* element) {
  if (!element) return nullptr;
  engine::GameObject& go = element->gameObject();
  if (auto* t = go.getComponent<engine::EventTrigger>()) return t;
  return go.addComponent<engine::EventTrigger>();
}

}  // namespace driving
