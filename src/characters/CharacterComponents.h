#pragma once
// Registers the component types of the avatar's content (the engine's animator included).
namespace characters {

void registerCharacterComponents();

}  // namespace characters
