// The town's follow camera with the manual clock: preset glides, the yaw dead zone on foot, the
// clothes shop, following a car, and keeping out of walls.
#include <cmath>

#include "CameraFixture.h"
#include "engine/physics/Collider.h"

namespace cameratest {
namespace {

using driving::SmoothFollowCSharp;

class SmoothFollowCSharpTest : public CameraFixture {};

TEST_F(SmoothFollowCSharpTest, APresetGlideMovesAtItsSpeedAndEndsExactlyOnTheTarget) {
  struct Case {
    float from, to;  ///< collision distance (m)
  };
  for (const Case c : {Case{4.2f, 3}, Case{3, 4.2f}, Case{4.2f, 1.5f}}) {
    follow->collisionDistance = c.from;
    follow->distance = c.to < c.from ? c.from : c.to;  // the growth back never passes the preferred distance
    follow->lerpCamToPosition(follow->distance, c.to, 0.5f);
    float seconds = 0;
    while (follow->lerpCam && seconds < 10) {
      frames(1);
      seconds += kFrame;
    }
    EXPECT_EQ(follow->collisionDistance, c.to) << c.from << " -> " << c.to;
    EXPECT_EQ(follow->height, 0.5f);
    EXPECT_NEAR(seconds, std::abs(c.to - c.from) / follow->lerpSpeed, 0.06f) << c.from << " -> " << c.to;
  }
}

TEST_F(SmoothFollowCSharpTest, OnFootSmallTurnsDoNotSwingTheCameraAndLargeOnesDoUntilInsideTheDeadZone) {
  seconds(3);
  EXPECT_NEAR(engine::deltaAngle(cameraYaw(), 0), 0, 0.5f);
  // Behind the avatar (−z), at its height plus the camera's, looking at it.
  const Vec3 at = cameraObject->transform().position();
  EXPECT_NEAR(at.z, -follow->collisionDistance, 0.05f);
  EXPECT_NEAR(at.y, 1.6f + follow->height, 0.05f);

  turnAvatar(20);
  seconds(3);
  EXPECT_NEAR(engine::deltaAngle(cameraYaw(), 0), 0, 0.5f) << "20 degrees stay inside the dead zone";

  turnAvatar(60);
  seconds(6);
  const float gap = std::abs(engine::deltaAngle(cameraYaw(), 60));
  EXPECT_LE(gap, follow->detlaRotaion);
  EXPECT_GT(gap, follow->detlaRotaion - 1) << "the swing stops at the dead zone's edge";
}

TEST_F(SmoothFollowCSharpTest, InTheClothesShopTheCameraNeverSwingsAfterTheAvatarButACarIsAlwaysFollowed) {
  windows->clothesShop = true;
  seconds(2);
  turnAvatar(90);
  seconds(4);
  EXPECT_NEAR(engine::deltaAngle(cameraYaw(), 0), 0, 0.5f);
  windows->clothesShop = false;
  // A car's turn of 10 degrees is followed all the way.
  engine::GameObject* car = world().createObject("Car");
  follow->target = car;
  follow->targetCar = true;
  seconds(2);
  car->transform().setEulerAngles({0, 10, 0});
  seconds(8);
  EXPECT_NEAR(engine::deltaAngle(cameraYaw(), 10), 0, 0.5f);
}

TEST_F(SmoothFollowCSharpTest, AWallBetweenTheCameraAndItsTargetShortensTheDistanceUntilTheCameraIsOutOfIt) {
  // A thick wall from 2 m behind the avatar: the camera at 4.2 m starts inside it.
  engine::GameObject* w = wall("Wall", {0, 2, -3.5f}, {10, 6, 3});
  seconds(0.2f);
  ASSERT_TRUE(follow->colliding);
  // The avatar walks on slowly; the camera gives way and stays out of the wall.
  for (int i = 0; i < 5 * 60; ++i) {
    avatarObject->transform().setPosition({0, 0, 0.001f * static_cast<float>(i)});
    frames(1);
  }
  const Vec3 camera = cameraObject->transform().position();
  EXPECT_GT(camera.z, -2.0f) << "on the avatar's side of the wall";
  EXPECT_LT(follow->collisionDistance, 2.5f);
  EXPECT_GE(follow->collisionDistance, SmoothFollowCSharp::kShortest);
  int inside = 0;
  for (engine::Collider* c : engine::Physics::of(*device).overlapSphere(camera, follow->collisionRadius * 0.5f))
    inside += &c->gameObject() == w;
  EXPECT_EQ(inside, 0) << "the camera does not end inside the wall";
}

TEST_F(SmoothFollowCSharpTest, PressedAgainstAWallTheDistanceStopsAtOneAndGrowsBackOnlyWhileTheTargetMoves) {
  wall("Wall", {0, 2, -3.1f}, {10, 6, 5.7f});  // from 0.25 m behind the avatar: the camera touches it even at 1 m
  seconds(3);
  EXPECT_EQ(follow->collisionDistance, SmoothFollowCSharp::kShortest);
  // The wall goes; standing still the distance stays, walking it grows by 0.01 a frame.
  world().destroy(world().find("Wall"));
  seconds(1);
  EXPECT_EQ(follow->collisionDistance, SmoothFollowCSharp::kShortest);
  for (int i = 1; i <= 30; ++i) {
    avatarObject->transform().setPosition({0, 0, 0.05f * static_cast<float>(i)});
    frames(1);
  }
  EXPECT_NEAR(follow->collisionDistance, SmoothFollowCSharp::kShortest + 30 * SmoothFollowCSharp::kGrowPerFrame, 1e-3f);
}

}  // namespace
}  // namespace cameratest
