#pragma once
// Arabic words written in content (a sign, a street label), shaped for display the way the game
// shows every Arabic text: when it wakes, the Text on its object takes the shaped form of "text".
// Content texts in Arabic are kept as plain letters so that they stay readable and editable.
//
// Content: {"type": "ArabicText", "text": "..."} beside a {"type": "Text"}.
#include <string>

#include "engine/core/Component.h"

namespace screens {

class ArabicText : public engine::Component {
  ENGINE_COMPONENT(ArabicText)
 public:
  std::string text;  ///< as written, in logical order

  void configure(const nlohmann::json& settings) override;
  void awake() override;
};

}  // namespace screens
