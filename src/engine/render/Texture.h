#pragma once
// Pictures in memory (Bitmap: RGBA8 rows from the top) and textures made from them. A texture is
// plain data until a window's renderer first draws it; headless devices never upload anything.
#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  static Color rgb(int r, int g, int b, float a = 1) { return {r / 255.f, g / 255.f, b / 255.f, a}; }
  Vec4 vec() const { return {r, g, b, a}; }
  bool operator==(const Color&) const = default;
};

struct Bitmap {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;  ///< width * height * 4 bytes, first row at the top

  Bitmap() = default;
  Bitmap(int w, int h, Color fill = {});
  bool empty() const { return width <= 0 || height <= 0; }
  // Components 0..255 of the pixel at column x, row y (from the top).
  std::array<uint8_t, 4> pixel(int x, int y) const;
  void setPixel(int x, int y, Color c);

  // PNG files (stb_image_write / stb_image). save answers false with the reason in `error`.
  bool savePng(const std::filesystem::path& path, std::string* error = nullptr) const;
  static Bitmap loadPng(const std::filesystem::path& path, std::string* error = nullptr);
};

class Texture {
 public:
  explicit Texture(Bitmap bitmap, std::string name = {});

  const std::string& name() const { return name_; }
  int width() const { return bitmap_.width; }
  int height() const { return bitmap_.height; }
  const Bitmap& bitmap() const { return bitmap_; }
  // Replaces the pixels; a window's renderer uploads them again before the next draw.
  void setBitmap(Bitmap bitmap);
  // The pixels to change in place (a window's renderer uploads them again before the next draw).
  Bitmap& changePixels() {
    ++version_;
    return bitmap_;
  }

  uint64_t id() const { return id_; }
  uint64_t version() const { return version_; }

  // A 2 x 2 white texture.
  static std::shared_ptr<Texture> white();

 private:
  Bitmap bitmap_;
  std::string name_;
  uint64_t id_;
  uint64_t version_ = 1;
};

}  // namespace engine
