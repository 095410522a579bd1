#pragma once
// Text in the world (name labels over avatars, map markers): a flat block of letters in the
// object's x-y plane, read from a camera looking along +z. One line of the default font size is
// characterSize world units tall; fontSize scales that (fontSize / 10 × characterSize; 0 = 10).
// The anchor says which point of the block sits on the object's origin. The text is drawn exactly
// as given (Arabic arrives already shaped and in display order).
#include <string>

#include "engine/render/Renderer.h"
#include "engine/render/TextAnchor.h"

namespace engine {

class TextMesh : public Renderer {
  ENGINE_COMPONENT(TextMesh)
 public:
  TextMesh();

  std::string text;
  Color color;
  float characterSize = 1;
  int fontSize = 0;
  bool bold = false;
  float lineSpacing = 1;
  TextAnchor anchor = TextAnchor::MiddleCenter;
  TextAlignment alignment = TextAlignment::Center;

  // Width and height of the block in local units; zero without a font (headless without a GUI).
  Vec2 size() const;

  void collect(DrawContext& context) override;
  // Settings: "text", "color", "characterSize", "fontSize", "bold", "anchor" (e.g. "MiddleCenter"),
  // "alignment" ("left" | "center" | "right").
  void configure(const nlohmann::json& settings) override;

 private:
  void build(Mesh& mesh, Vec2* size) const;
  Mesh mesh_;
};

}  // namespace engine
