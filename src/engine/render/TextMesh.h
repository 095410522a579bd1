#pragma once
// Text in the world (name labels over avatars, map markers): a flat block of letters in the
// object's x-y plane, read from a camera looking along +z. One line of the default font size is
// characterSize world units tall; fontSize scales that (fontSize / 10 × characterSize; 0 = 10).
// The anchor says which point of the block sits on the object's origin. The text is shaped by the
// font library as given, in display order (Arabic arrives already joined and reversed); the mesh
// is made again only when the text or its look changes.
#include <cstdint>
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

  // Width and height of the block in local units; zero without a font.
  Vec2 size() const;

  void collect(DrawContext& context) override;
  // Settings: "text", "color", "characterSize", "fontSize", "bold", "anchor" (e.g. "MiddleCenter"),
  // "alignment" ("left" | "center" | "right").
  void configure(const nlohmann::json& settings) override;

 private:
  struct BuiltKey {
    std::string text;
    float characterSize = 0;
    int fontSize = -1;
    bool bold = false;
    float lineSpacing = 0;
    TextAnchor anchor{};
    TextAlignment alignment{};
    uint64_t atlasGeneration = 0;
    bool operator==(const BuiltKey&) const = default;
  };
  void build(Mesh& mesh, Vec2* size) const;
  Mesh mesh_;
  BuiltKey built_;
};

}  // namespace engine
