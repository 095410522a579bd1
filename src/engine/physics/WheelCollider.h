#pragma once
// A car's wheel: a suspension ray, a spinning tyre and the tyre's friction, acting on the car's
// body once per physics step before the simulation advances (docs/wheel-and-drift.md gives the
// formulas with their signs).
//
// The wheel is a collider without a shape on a child object of the car: it belongs to the car's
// body (attachedRigidbody) and collides with nothing. Its object's position is the top of the
// suspension travel (the wheel's centre when fully compressed); its object's axes are the
// wheel's axes before steering (x right, y up along the suspension, z forward).
//
// Each step, for a body that is not kinematic:
//   1. a ray goes down the wheel's -y for suspensionDistance + radius, past the car's own body;
//   2. on a hit, the spring and damper push the body up along the wheel's y at the contact
//      point; that push is the tyre's load (N);
//   3. the tyre's slips are the velocity (m/s) of the tyre's surface over the ground at the
//      contact point, along the ground-plane forward and sideways directions of the steered
//      wheel:  forwardSlip = v_long - omega * radius   (negative while the wheel drives,
//              positive while it brakes or is locked),  sidewaysSlip = v_lat (positive when the
//              contact patch slides to the wheel's right);
//   4. the spin omega (rad/s) takes the motor torque, the brake torque (which can stop the wheel
//      but never turns it backwards) and the road's reaction torque; it is integrated
//      implicitly, so a light wheel on a stiff tyre stays stable at the physics step length;
//   5. the two slips combine: each is measured in its own curve's extremum slip, their length
//      s = |(forwardSlip / forwardExtremum, sidewaysSlip / sidewaysExtremum)| is where both
//      curves are read (at s times their extremum slip), and each force takes the share of its
//      slip in that length, against the slip. A tyre sliding mostly one way (a locked wheel)
//      has little grip left the other way. The forces never push harder than it takes to stop the
//      slip within the step, and act at the contact point raised by forceAppPointDistance along
//      the wheel's y.
// A kinematic body (a remote copy) still casts its ray, so isGrounded and the hit's collider
// stay true to the ground; its slips then come from the kinematic body's own velocity.
#include <memory>

#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"

namespace engine {

// Tyre friction against slip: from (0, 0) rising to (extremumSlip, extremumValue) with a zero
// slope there, then easing to (asymptoteSlip, asymptoteValue) with a zero slope, flat beyond. The
// first piece is value * (1 - (1 - s / extremumSlip)^3) (its slope at 0 is
// 3 * extremumValue / extremumSlip); the second is a smoothstep between the two points.
// Stiffness multiplies the whole curve.
struct WheelFrictionCurve {
  float extremumSlip = 1;      ///< m/s
  float extremumValue = 1;     ///< N of tyre force per N of load
  float asymptoteSlip = 2;     ///< m/s
  float asymptoteValue = 0.5f; ///< N/N
  float stiffness = 1;         ///< multiplies the curve

  // The coefficient at slip s (m/s; the sign is ignored), stiffness included.
  float evaluate(float slip) const;
  // d evaluate / d|slip| (per m/s), stiffness included; negative where the curve falls.
  float slope(float slip) const;
  // The highest coefficient the curve reaches, stiffness included.
  float peak() const;

  bool operator==(const WheelFrictionCurve&) const = default;
};

// The wheel's contact with the ground in the last step.
struct WheelHit {
  Collider* collider = nullptr;  ///< what the wheel stands on; null when it is in the air
  Vec3 point{0};                 ///< contact point, world (m)
  Vec3 normal{0, 1, 0};          ///< ground normal at the point
  Vec3 forwardDir{0, 0, 1};      ///< the steered wheel's forward direction along the ground
  Vec3 sidewaysDir{1, 0, 0};     ///< its right, along the ground
  float force = 0;               ///< suspension push, the tyre's load (N)
  float forwardSlip = 0;         ///< m/s, see the file comment (negative driving, positive braking)
  float sidewaysSlip = 0;        ///< m/s, positive when the patch slides to the right
};

class WheelCollider : public Collider, public PhysicsStepListener {
  ENGINE_COMPONENT(WheelCollider)
 public:
  float radius = 0.35f;               ///< m
  float mass = 20;                    ///< kg; the spin's inertia is mass * radius^2 / 2
  float wheelDampingRate = 0.25f;     ///< N m s/rad, slows a wheel that spins freely
  float suspensionDistance = 0.3f;    ///< travel of the suspension (m)
  float suspensionSpring = 35000;     ///< N/m of compression
  float suspensionDamper = 4500;      ///< N s/m of compression speed
  float forceAppPointDistance = 0;    ///< tyre forces act this far above the contact point (m)
  uint32_t layerMask = kAllLayers;    ///< what the ray can stand on
  WheelFrictionCurve forwardFriction;
  WheelFrictionCurve sidewaysFriction{2, 1, 3, 0.5f, 1};

  float motorTorque = 0;  ///< N m about the axle; positive drives forward
  float brakeTorque = 0;  ///< N m, at least 0; works against the spin
  float steerAngle = 0;   ///< degrees about the wheel's y; positive turns to the right

  float rpm() const;             ///< spin, revolutions per minute (positive rolling forward)
  float angularVelocity() const { return omega_; }  ///< rad/s
  bool isGrounded() const { return grounded_; }
  // The last step's contact; false (and an empty hit) when the wheel is in the air.
  bool getGroundHit(WheelHit& hit) const;
  // Where the visible wheel goes: its centre on the suspension and its rotation (the object's,
  // steered, spun about its x by the rolled angle).
  void getWorldPose(Vec3& position, Quat& rotation) const;
  // Centre of the wheel along the suspension below the mount point (m, 0 = fully compressed).
  float extension() const { return extension_; }

  void beforeSimulation(float stepSeconds) override;
  void onEnable() override;
  void onDisable() override;
  // Settings: "radius", "mass", "wheelDampingRate", "suspensionDistance", "suspensionSpring",
  // "suspensionDamper", "forceAppPointDistance", "forwardFriction" / "sidewaysFriction":
  // {"extremumSlip", "extremumValue", "asymptoteSlip", "asymptoteValue", "stiffness"}.
  void configure(const nlohmann::json& settings) override;

 protected:
  std::unique_ptr<btCollisionShape> makeShape(const Vec3& scale) const override;

 private:
  void spin(float torque, float stepSeconds);
  // Forward and sideways tyre force on the car (N) for the two slips (m/s) and the load (N).
  Vec2 tyreForces(float forwardSlip, float sidewaysSlip, float load) const;
  float omega_ = 0;        ///< rad/s
  float rolled_ = 0;       ///< degrees turned about the axle, for the visible wheel
  float extension_ = 0;    ///< m
  bool grounded_ = false;
  WheelHit hit_;
  Physics* physics_ = nullptr;  ///< the world it listens to while enabled, for its step and ray
};

// Reads a friction curve's settings over `curve` (keys as in WheelCollider::configure).
void configureFrictionCurve(WheelFrictionCurve& curve, const nlohmann::json& settings);

}  // namespace engine
