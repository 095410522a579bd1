/*
 * Keeps RGBA8 pictures in memory, reads and writes them as PNG through stb, and wraps them in
 * textures. A texture's id is fixed at construction while its version rises with each replacement
 * of the bitmap, so a user of the pixels can tell a changed texture from a new one.
 */
#include "engine/render/Texture.h"

#include <algorithm>
#include <atomic>

#include <stb_image.h>
#include <stb_image_write.h>

namespace engine {

namespace {
// Counting starts at 1, and being atomic it gives textures made on different threads different
// ids.
std::atomic<uint64_t> nextTextureId{1};
// Clamps first, then rounds to the nearest: 0.5 becomes 128, and 1.7 becomes 255 instead of
// overflowing the byte.
uint8_t toByte(float v) { return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }
}  // namespace

Bitmap::Bitmap(int w, int h, Color fill) : width(w), height(h), rgba(static_cast<size_t>(w) * h * 4) {
  for (size_t i = 0; i < rgba.size(); i += 4) {
    rgba[i] = toByte(fill.r);
    rgba[i + 1] = toByte(fill.g);
    rgba[i + 2] = toByte(fill.b);
    rgba[i + 3] = toByte(fill.a);
  }
}

std::array<uint8_t, 4> Bitmap::pixel(int x, int y) const {
  // Outside the picture reads as transparent black, and setPixel ignores such places, so callers
  // may run over the edges.
  if (x < 0 || y < 0 || x >= width || y >= height) return {0, 0, 0, 0};
  // In a picture 4 wide, column 1 of row 2 starts at byte (2 × 4 + 1) × 4 = 36.
  const size_t i = (static_cast<size_t>(y) * width + x) * 4;
  return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
}

void Bitmap::setPixel(int x, int y, Color c) {
  if (x < 0 || y < 0 || x >= width || y >= height) return;
  const size_t i = (static_cast<size_t>(y) * width + x) * 4;
  rgba[i] = toByte(c.r);
  rgba[i + 1] = toByte(c.g);
  rgba[i + 2] = toByte(c.b);
  rgba[i + 3] = toByte(c.a);
}

bool Bitmap::savePng(const std::filesystem::path& path, std::string* error) const {
  if (empty()) {
    if (error) *error = "the image is empty";
    return false;
  }
  if (!stbi_write_png(path.string().c_str(), width, height, 4, rgba.data(), width * 4)) {
    if (error) *error = "cannot write " + path.string();
    return false;
  }
  return true;
}

Bitmap Bitmap::loadPng(const std::filesystem::path& path, std::string* error) {
  int w = 0, h = 0, n = 0;
  // The final 4 asks for RGBA whatever the file holds; n receives the file's own channel count and
  // is not used.
  stbi_uc* data = stbi_load(path.string().c_str(), &w, &h, &n, 4);
  Bitmap out;
  // A failure returns an empty bitmap, so callers can test empty() even without passing `error`.
  if (!data) {
    if (error) *error = std::string("cannot read ") + path.string() + ": " + stbi_failure_reason();
    return out;
  }
  out.width = w;
  out.height = h;
  out.rgba.assign(data, data + static_cast<size_t>(w) * h * 4);
  stbi_image_free(data);
  return out;
}

Texture::Texture(Bitmap bitmap, std::string name) : bitmap_(std::move(bitmap)), name_(std::move(name)), id_(nextTextureId++) {}

void Texture::setBitmap(Bitmap bitmap) {
  bitmap_ = std::move(bitmap);
  ++version_;
}

std::shared_ptr<Texture> Texture::white() {
  // Built on the first call and shared by all callers, so changing its pixels would change it for
  // each of them. The white comes from Color's defaults.
  static const auto tex = std::make_shared<Texture>(Bitmap(2, 2), "white");
  return tex;
}

}  // namespace engine
