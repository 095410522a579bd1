/*
 * Gives a camera its matrices, converts points between world, viewport and screen, and looks
 * cameras up in the process-wide list that awake joins and the destructor leaves. The way out runs
 * from worldToScreenPoint through worldToViewportPoint and both matrices; the way back runs from
 * screenToWorldPoint or the ray methods through viewportToWorldPoint and viewportToEye. Both ways
 * must use the same rect, field of view and orthographic size, or picking would disagree with
 * drawing. These are read from the fields and the device's screen on each call, so a change takes
 * effect at once.
 */
#include "engine/render/Camera.h"

#include <algorithm>
#include <charconv>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>
#include <nlohmann/json.hpp>

#include "engine/core/Device.h"
#include "engine/core/World.h"
#include "engine/core/Scene.h"
#include "engine/render/AwakeList.h"
#include "engine/render/ContentValues.h"

namespace engine {

namespace {
// Our axes are left-handed (z forward); GL's eye space looks down -z, so the view flips z.
const Mat4 kFlipZ = glm::scale(Mat4(1.0f), Vec3(1, 1, -1));
}  // namespace

// A camera that never was on an active object cannot be the main one: it joins the list when it
// first wakes.
void Camera::awake() { awakeList<Camera>().add(this); }

// The list holds bare pointers, so the camera has to leave it here. One that never woke is not in
// it, and the removal then finds nothing.
Camera::~Camera() { awakeList<Camera>().remove(this); }

std::vector<Camera*> Camera::all(World& world) { return awakeList<Camera>().of(world); }

float Camera::pixelWidth() const { return device().screen().width * rect.width; }
float Camera::pixelHeight() const { return device().screen().height * rect.height; }
// A screen of 1920 by 1080 with rect.width 0.5 and full height gives 960 / 1080, about 0.89. A
// height of zero gives 1 instead of a division by zero.
float Camera::aspect() const {
  const float h = pixelHeight();
  return h > 0 ? pixelWidth() / h : 1.0f;
}

// The object's scale is left out, so a scaled object does not stretch the view. The flip comes
// after the inverse: a point 5 units ahead has z 5 in the camera's own axes and -5 in eye space.
Mat4 Camera::viewMatrix() const {
  const Transform& t = transform();
  const Mat4 world = glm::translate(Mat4(1.0f), t.position()) * glm::mat4_cast(t.rotation());
  return kFlipZ * glm::inverse(world);
}

Mat4 Camera::projectionMatrix() const {
  if (orthographic) {
    const float h = orthographicSize, w = h * aspect();
    return glm::ortho(-w, w, -h, h, nearClipPlane, farClipPlane);
  }
  return glm::perspective(glm::radians(fieldOfView), aspect(), nearClipPlane, farClipPlane);
}

// The z returned is the distance along the forward axis, not a depth buffer value; it is negative
// for a point behind the camera, so callers can test its sign.
Vec3 Camera::worldToViewportPoint(const Vec3& world) const {
  const Vec4 eye = viewMatrix() * Vec4(world, 1);
  const Vec4 clip = projectionMatrix() * eye;
  const float w = clip.w != 0 ? clip.w : 1e-6f;
  return {(clip.x / w) * 0.5f + 0.5f, (clip.y / w) * 0.5f + 0.5f, -eye.z};
}

// With rect.x 0.5 and rect.width 0.5, the viewport's middle (0.5) lands at 0.75 of the screen's
// width.
Vec3 Camera::worldToScreenPoint(const Vec3& world) const {
  const Vec3 v = worldToViewportPoint(world);
  const auto& s = device().screen();
  return {(rect.x + v.x * rect.width) * s.width, (rect.y + v.y * rect.height) * s.height, v.z};
}

// Undoes projectionMatrix by hand. With a 90 degree field of view and aspect 1, viewport (1, 0.5,
// 10) has ndc (1, 0) and halfH 1, which gives (10, 0, -10). In the orthographic case the distance
// changes only z.
Vec3 Camera::viewportToEye(const Vec3& viewport) const {
  // The point at distance viewport.z in front of the camera, in eye space (-z forward).
  const float ndcX = viewport.x * 2 - 1, ndcY = viewport.y * 2 - 1;
  if (orthographic) return {ndcX * orthographicSize * aspect(), ndcY * orthographicSize, -viewport.z};
  const float halfH = std::tan(glm::radians(fieldOfView) * 0.5f);
  return {ndcX * halfH * aspect() * viewport.z, ndcY * halfH * viewport.z, -viewport.z};
}

Vec3 Camera::viewportToWorldPoint(const Vec3& viewport) const {
  return Vec3(glm::inverse(viewMatrix()) * Vec4(viewportToEye(viewport), 1));
}

// Takes the rect's offset and size out again, the reverse of worldToScreenPoint; the screen and
// the rect must have a width and height other than zero.
Vec3 Camera::screenToWorldPoint(const Vec3& screen) const {
  const auto& s = device().screen();
  const float vx = (screen.x / s.width - rect.x) / rect.width, vy = (screen.y / s.height - rect.y) / rect.height;
  return viewportToWorldPoint({vx, vy, screen.z});
}

// The ray starts on the near plane, and a second point one unit deeper gives its direction. This
// serves both projections: perspective rays spread out, orthographic ones run parallel.
Ray Camera::viewportPointToRay(const Vec2& viewport) const {
  const Vec3 nearPoint = viewportToWorldPoint({viewport.x, viewport.y, nearClipPlane});
  const Vec3 farPoint = viewportToWorldPoint({viewport.x, viewport.y, nearClipPlane + 1});
  return {nearPoint, glm::normalize(farPoint - nearPoint)};
}

Ray Camera::screenPointToRay(const Vec2& screen) const {
  const auto& s = device().screen();
  return viewportPointToRay({(screen.x / s.width - rect.x) / rect.width, (screen.y / s.height - rect.y) / rect.height});
}

// With several matches the camera made first wins. The test runs while the list's mutex is held,
// so it must not call back into the same list.
Camera* Camera::main(World& world) {
  return awakeList<Camera>().first(world, [](const Camera& c) { return c.enabled() && c.gameObject().compareTag("MainCamera"); });
}

Camera* Camera::main() {
  Device* d = Device::current();
  return d ? main(d->world()) : nullptr;
}

// An absent key keeps the field's present value, so settings can be applied over earlier ones.
void Camera::configure(const nlohmann::json& s) {
  orthographic = s.value("orthographic", orthographic);
  fieldOfView = s.value("fieldOfView", fieldOfView);
  orthographicSize = s.value("orthographicSize", orthographicSize);
  nearClipPlane = s.value("near", nearClipPlane);
  farClipPlane = s.value("far", farClipPlane);
  depth = s.value("depth", depth);
  if (s.contains("cullingMask")) {
    const auto& m = s["cullingMask"];
    if (m.is_array()) {
      cullingMask = 0;
      // The list [0, 3] gives 1 | 8 = 9. The & 31 keeps the shift within the mask's 32 bits.
      for (const auto& layer : m) cullingMask |= 1u << (layer.get<int>() & 31);
    } else {
      cullingMask = m.get<uint32_t>();
    }
  }
  if (s.contains("rect")) {
    const auto& r = s["rect"];
    if (!r.is_array() || r.size() != 4) throw SceneError("\"rect\" is [x, y, width, height]");
    rect = {r[0].get<float>(), r[1].get<float>(), r[2].get<float>(), r[3].get<float>()};
  }
  // The index of the name is cast to ClearFlags, so the names must stay in the enum's order.
  clearFlags = static_cast<ClearFlags>(choiceFromJson(s, "clear", {"color", "depth", "nothing"}, static_cast<int>(clearFlags)));
  if (s.contains("background")) backgroundColor = colorFromJson(s["background"]);
  if (s.contains("layerCullDistances"))
    for (const auto& [layer, distance] : s["layerCullDistances"].items()) {
      int l = -1;
      const auto [end, ec] = std::from_chars(layer.data(), layer.data() + layer.size(), l);
      // The whole key must be a number: "9" sets entry 9, while "9a" stops before its end and "32"
      // is out of range, so both throw.
      if (ec != std::errc() || end != layer.data() + layer.size() || l < 0 || l >= kLayers)
        throw SceneError("\"layerCullDistances\": \"" + layer + "\" is not a layer (0 to 31)");
      layerCullDistances[static_cast<size_t>(l)] = distance.get<float>();
    }
}

}  // namespace engine
