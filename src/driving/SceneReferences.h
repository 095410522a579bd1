#pragma once
// References between the parts of a car or a dashboard are written in content as paths of
// object names: below the component's own object ("Wheels/FR"), else below one of its ancestors
// (nearest first), else from a root object of the world ("Dashboard/Speed/Hundreds"). An empty path names the component's own object. A path
// that names nothing is logged once, with the component and the setting, and reads as null.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

namespace engine {
class EventTrigger;
}

namespace driving {

engine::GameObject* objectAt(const engine::Component& from, const std::string& path, const char* setting);
void reportMissingComponent(const engine::Component& from, const std::string& path, const char* setting);

// The pointer events of a UI element's object (its EventTrigger, added when it has none); null
// for no element.
engine::EventTrigger* pointerEventsOf(engine::Component* element);

template <class T>
engine::Ref<T> componentAt(const engine::Component& from, const std::string& path, const char* setting) {
  engine::GameObject* go = objectAt(from, path, setting);
  if (!go) return {};
  T* c = go->getComponent<T>();
  if (!c) reportMissingComponent(from, path, setting);
  return engine::Ref<T>(c);
}

}  // namespace driving
