#pragma once
// References between the parts of a car or a dashboard are written in content as paths of
// object names: below the component's own object ("Wheels/FR"), else below one of its ancestors
// (nearest first), else from a root object of the world ("Dashboard/Speed/Hundreds"). An empty path names the component's own object. A path
// that names nothing is logged once, with the component and the setting, and reads as null.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

namespace engine {
class Canvas;
class EventTrigger;
class RectTransform;
}

namespace driving {

engine::GameObject* objectAt(const engine::Component& from, const std::string& path, const char* setting);
void reportMissingComponent(const engine::Component& from, const std::string& path, const char* setting);

// The pointer events of a UI element's object (its EventTrigger, added when it has none); null
// for no element.
engine::EventTrigger* pointerEventsOf(engine::Component* element);

// Where a touch strip (the steering strip, the joystick's base, the look strip) lies on the screen:
// its centre (pixels from the bottom left) and half its size as its canvas scales it (at least 1).
struct StripGeometry {
  engine::Vec2 centre{0, 0};
  engine::Vec2 halfSize{1, 1};
};
StripGeometry stripGeometry(const engine::RectTransform& strip, const engine::Canvas* canvas);

template <class T>
engine::Ref<T> componentAt(const engine::Component& from, const std::string& path, const char* setting) {
  engine::GameObject* go = objectAt(from, path, setting);
  if (!go) return {};
  T* c = go->getComponent<T>();
  if (!c) reportMissingComponent(from, path, setting);
  return engine::Ref<T>(c);
}

}  // namespace driving
