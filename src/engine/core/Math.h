#pragma once
// Vectors and rotations for the whole engine, on GLM.
// Axes: x right, y up, z forward. A positive rotation about y turns forward (+z) towards right
// (+x), so a heading seen from above grows clockwise. Euler angles are in degrees and apply
// z first, then x, then y (roll, pitch, yaw), the order content is authored in.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtx/quaternion.hpp>

namespace engine {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

namespace axis {
inline constexpr Vec3 right{1, 0, 0};
inline constexpr Vec3 up{0, 1, 0};
inline constexpr Vec3 forward{0, 0, 1};
}  // namespace axis

inline Quat identityQuat() { return Quat(1, 0, 0, 0); }

// Rotation of `degrees` about `axisDir` (need not be normalised).
inline Quat angleAxis(float degrees, const Vec3& axisDir) {
  return glm::angleAxis(glm::radians(degrees), glm::normalize(axisDir));
}

// Euler angles (degrees; applied z, then x, then y) to a rotation.
inline Quat fromEuler(const Vec3& deg) {
  return angleAxis(deg.y, axis::up) * angleAxis(deg.x, axis::right) * angleAxis(deg.z, axis::forward);
}

// The Euler angles (degrees, each in [0, 360)) that fromEuler turns back into q.
Vec3 toEuler(const Quat& q);

// Shortest rotation turning `forwardDir` onto +z's image with `upDir` as close to +y as it can.
Quat lookRotation(const Vec3& forwardDir, const Vec3& upDir = axis::up);

// Angle in degrees between two directions, in [0, 180].
float angleBetween(const Vec3& a, const Vec3& b);
// Signed angle in degrees from a to b about `around` (positive clockwise when seen from its tip
// looking down, the same sense as a positive rotation).
float signedAngle(const Vec3& a, const Vec3& b, const Vec3& around);

// The vector on the ground plane: its height dropped (distances and headings on the ground).
inline Vec3 flat(const Vec3& v) { return {v.x, 0, v.z}; }
inline float clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }
inline float lerp(float a, float b, float t) { return a + (b - a) * clamp01(t); }
inline Vec3 lerp(const Vec3& a, const Vec3& b, float t) { return a + (b - a) * clamp01(t); }
Quat slerp(const Quat& a, const Quat& b, float t);
// Moves `current` towards `target` by at most `maxDelta`.
float moveTowards(float current, float target, float maxDelta);
// Normalises an angle in degrees to (-180, 180].
float deltaAngle(float current, float target);
float lerpAngle(float a, float b, float t);
float smoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime,
                 float maxSpeed = 1e30f);

}  // namespace engine
