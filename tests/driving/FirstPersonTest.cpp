// The camp tent's first-person view with the manual clock: the tent area, the follow camera's
// first person (eye height standing and in each resting pose) and the avatar's own first-person
// camera.
#include <nlohmann/json.hpp>

#include "CameraFixture.h"
#include "driving/FirstPersonCameraController.h"
#include "engine/animation/Animator.h"
#include "engine/core/Scene.h"

namespace cameratest {
namespace {

using driving::CampFirstPersonAreaTrigger;
using driving::LocalAvatar;

// Extends the camera scene with a tent area, an animator and a second camera on the avatar. The
// tests place the avatar with standAt, let frames or seconds pass on the manual clock, and then
// read where the follow camera ended up, its culling mask and whether the avatar's own camera is
// on.
class FirstPersonTest : public CameraFixture {
 protected:
  void SetUp() override {
    CameraFixture::SetUp();
    engine::Animation::registerComponentTypes();
    // The tent: its area 8 x 3 x 8 m around (100, 1.5, 0).
    tent = world().createObject("CampTentArea");
    tent->transform().setPosition({100, 1.5f, 0});
    // The area spans x 96 to 104, y 0 to 3 and z -4 to 4; the positions in the tests are chosen
    // against these faces.
    tent->transform().setLocalScale({8, 3, 8});
    tent->addComponent<CampFirstPersonAreaTrigger>();
    // The avatar's resting poses, by their tags.
    animator = avatarObject->addComponent<engine::Animator>();
    // The controller has no parameters or transitions, so the pose changes only when a test calls
    // play().
    animator->setController(engine::AnimatorController::fromJson(nlohmann::json::parse(R"({
      "parameters": [],
      "layers": [{"name": "Base Layer", "states": [
        {"name": "idle", "tag": "idle"}, {"name": "sitting_idle_1", "tag": "sitting_idle_1"},
        {"name": "sitting_idle_2", "tag": "sitting_idle_2"}, {"name": "Male_Sitting_Pose", "tag": "Male_Sitting_Pose"}]}]})")));
    // The avatar's own first-person camera, off until the tent.
    engine::GameObject* eye = avatarObject->child(4);
    // The eye is picked by its index among the children CameraFixture gives the avatar, so
    // reordering them there would put the camera on another object.
    eyeCamera = eye->addComponent<engine::Camera>();
    eyeController = eye->addComponent<driving::FirstPersonCameraController>();
    eyeController->rotationModifier = 0;
    frames(2);
  }
  bool inTent() const { return CampFirstPersonAreaTrigger::playerInsideCampTent(*device); }
  void standAt(const Vec3& p) {
    avatarObject->transform().setPosition(p);
    // The move is a jump; the frames let the tent area and the cameras react to the new position
    // before the caller checks them.
    frames(3);
  }

  engine::GameObject* tent = nullptr;
  engine::Animator* animator = nullptr;
  engine::Camera* eyeCamera = nullptr;
  driving::FirstPersonCameraController* eyeController = nullptr;
};

TEST_F(FirstPersonTest, TheTentAreaCountsTheAvatarStrictlyInsideAndNotInACar) {
  struct Case {
    Vec3 at;
    int state;
    bool inside;
  };
  // The second case is 0.1 m inside two faces. x = 104 lies exactly on a face and counts as
  // outside, and y = 3.1 is just above the top. The last three share one spot, so only the state
  // decides.
  const Case cases[] = {
      {{100, 0.05f, 0}, LocalAvatar::OnFoot, true},     {{103.9f, 0.05f, -3.9f}, LocalAvatar::Relaxing, true},
      {{104, 0.05f, 0}, LocalAvatar::OnFoot, false},    {{100, 3.1f, 0}, LocalAvatar::OnFoot, false},
      {{100, 0.05f, 0}, LocalAvatar::Passenger, false}, {{100, 0.05f, 0}, LocalAvatar::Driving, false},
      {{100, 0.05f, 0}, LocalAvatar::Transition, true},
  };
  for (const Case& c : cases) {
    avatar->state = c.state;
    standAt(c.at);
    EXPECT_EQ(inTent(), c.inside) << c.at.x << ", " << c.at.y << ", " << c.at.z << " in state " << c.state;
  }
}

TEST_F(FirstPersonTest, InTheTentTheCameraLooksOutOfTheAvatarsEyesAndOutsideItFollowsAgain) {
  avatarObject->transform().setEulerAngles({0, 40, 0});
  seconds(2);
  ASSERT_TRUE(follow->cameraCollider);
  const Vec3 behind = cameraObject->transform().position();
  EXPECT_GT(glm::length(behind - avatarObject->transform().position()), 3.0f);

  standAt({100, 0.05f, 0});
  ASSERT_TRUE(inTent());
  EXPECT_TRUE(eyeCamera->enabled()) << "the avatar's own camera is on in the tent";
  EXPECT_EQ(follow->collisionDistance, driving::FirstPersonCameraController::kSwitchDistance);
  // The view needs time to settle at the eye before it is compared within a millimetre.
  seconds(4);
  const Vec3 eye = cameraObject->transform().position();
  EXPECT_NEAR(eye.x, 100, 1e-3f);
  EXPECT_NEAR(eye.z, 0, 1e-3f);
  EXPECT_NEAR(eye.y, 0.05f + 0.85f + follow->fpsCameraHeight, 0.01f) << "the spine's height and the eye above it";
  // deltaAngle compares across the 360 degree wrap. The heading is still the 40 set at the start,
  // because standAt changes only the position.
  EXPECT_NEAR(engine::deltaAngle(cameraObject->transform().eulerAngles().y, 40), 0, 0.5f);
  EXPECT_NEAR(cameraObject->transform().eulerAngles().x, 0, 0.01f) << "level";
  EXPECT_FALSE(follow->cameraCollider);
  EXPECT_EQ(camera->cullingMask, follow->fpsCameraLayerMask) << "without the avatar's own layer";

  standAt({90, 0.05f, 0});
  EXPECT_FALSE(inTent());
  EXPECT_FALSE(eyeCamera->enabled());
  seconds(3);
  EXPECT_TRUE(follow->cameraCollider);
  EXPECT_EQ(camera->cullingMask, follow->thirdPersonCameraLayerMask);
  EXPECT_GT(glm::length(cameraObject->transform().position() - avatarObject->transform().position()), 3.0f);
}

TEST_F(FirstPersonTest, RestingInTheTentTheEyeHeightFollowsThePose) {
  avatar->state = LocalAvatar::Relaxing;
  standAt({100, 0.05f, 0});
  struct Case {
    const char* pose;
    float eye;  ///< world height (m)
  };
  // The order matters: "idle" sets no height of its own, so its 1.8 is what "Male_Sitting_Pose"
  // left behind.
  for (const Case c : {Case{"sitting_idle_1", 1.7f}, Case{"sitting_idle_2", 1.4f}, Case{"Male_Sitting_Pose", 1.8f},
                       Case{"idle", 1.8f}}) {  // another tag keeps the last height
    animator->play(c.pose);
    seconds(4);
    EXPECT_NEAR(cameraObject->transform().position().y, c.eye, 0.01f) << c.pose;
  }
}

}  // namespace
}  // namespace cameratest
