/*
 * Shapes its text once, on waking, and writes the result into the Text on the same object; a later
 * change to the text field does not reach the screen by itself.
 */
#include "screens/ArabicText.h"

#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

#include "engine/core/GameObject.h"
#include "engine/gui/Text.h"
#include "platform/text/ArabicShaper.h"

namespace screens {

void ArabicText::configure(const nlohmann::json& s) { text = s.value("text", text); }

void ArabicText::awake() {
  engine::Text* shown = getComponent<engine::Text>();
  if (!shown) {
    log().error("ArabicText: {} has no Text to write into", gameObject().name());
    return;
  }
  shown->text = platform::text::ArabicShaper::fix(text);
}

}  // namespace screens
