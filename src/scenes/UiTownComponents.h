#pragma once
// The component types of the town's scene flow, by name for content descriptions.

namespace scenes {

void registerUiTownComponents();

}  // namespace scenes
