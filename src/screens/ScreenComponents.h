#pragma once
// The component types of the screens toolkit, by name for content descriptions.

namespace screens {

void registerScreenComponents();

}  // namespace screens
