#pragma once
// Where a block of text sits relative to its origin or in its rectangle, and how its lines line
// up; shared by the world's 3-D text and the GUI.
#include <nlohmann/json_fwd.hpp>

namespace engine {

enum class TextAnchor { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight };
enum class TextAlignment { Left, Center, Right };

// The anchor's column (0 left, 1 centre, 2 right) and row (0 upper, 1 middle, 2 lower).
inline int anchorColumn(TextAnchor a) { return static_cast<int>(a) % 3; }
inline int anchorRow(TextAnchor a) { return static_cast<int>(a) / 3; }
// settings[key] as "UpperLeft" ... "LowerRight" (`current` when absent; an error otherwise).
TextAnchor textAnchorFromJson(const nlohmann::json& settings, const char* key, TextAnchor current);

}  // namespace engine
