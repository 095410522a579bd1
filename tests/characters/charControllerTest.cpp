// The avatar on foot with the manual clock: the joystick's turn table, walking and running by the
// animator's states and transitions, the three jumps against their numbers, the jump button's
// rules, footsteps and footprints by the ground underfoot.
#include <cmath>
#include <string>
#include <vector>

#include "AvatarFixture.h"
#include "characters/TarvexCharacterSound.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/World.h"

namespace avatartest {
namespace {

using characters::TarvexCharacter;
using characters::charController;

// The rates are compared exactly because they are constants picked from a table, not computed
// values. A push of 0.5 counts as a direction and 0.05 counts as centred, so (0.5, 0.05) turns at
// 90 degrees a second.
TEST(charControllerTestTurnRate, TheJoystickTurnsByTheFirstRowItMatches) {
  struct Case {
    float x, y, rate;
  };
  // Exactly 0.1 on an axis is a border of its own: (0.5, 0.05) turns at 90, while (0.5, 0.1) gives
  // 0. A change from a strict to an inclusive comparison in the table shows up in these last rows.
  const Case cases[] = {
      {-0.5f, 0.5f, -45}, {0, 0.5f, 0},      {0.5f, 0.5f, 45},     {-0.5f, 0, -90},   {0.5f, 0.05f, 90},
      {-0.5f, -0.5f, -135}, {0, -0.5f, 180}, {0.5f, -0.5f, 135},  {0.05f, 0.05f, 0}, {0.1f, 0.5f, 0},
      {0.5f, 0.1f, 0},      {-0.1f, -0.1f, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(charController::turnRate(c.x, c.y), c.rate) << c.x << ", " << c.y;
}

// The helpers read lengths, blends and event times out of the loaded animator controller, so the
// expected values follow the content when a clip is retimed.
class charControllerTest : public AvatarFixture {
 protected:
  // The content's numbers for a state and the transition into it.
  float clipLength(const char* state) const {
    // The index is used without a check, so the name has to be a state of layer 0.
    const auto& layer = animator->controller()->layers[0];
    return animator->controller()->stateLength(layer.states[static_cast<size_t>(layer.stateIndex(state))]);
  }
  // Takes the first transition between the two states. ASSERT_ macros need a void function, so a
  // missing transition is recorded with ADD_FAILURE and the caller carries on with a blend of 0.
  float transitionSeconds(const char* from, const char* to) const {
    const auto& layer = animator->controller()->layers[0];
    for (const auto& t : layer.transitions)
      if (t.source == layer.stateIndex(from) && t.destination == layer.stateIndex(to)) return t.duration;
    ADD_FAILURE() << "no transition " << from << " -> " << to;
    return 0;
  }
  // Gives the time of the first event in the clip that calls the function. A missing event fails
  // the test without ending it and gives 0.
  float eventTime(const char* clip, const char* function) const {
    const auto* c = animator->controller();
    for (const auto& e : c->clips[static_cast<size_t>(c->clipIndex(clip))].events)
      if (e.functionName == function) return e.time;
    ADD_FAILURE() << "no event " << function << " in " << clip;
    return 0;
  }
  // Steps one frame at a time and returns at once if the tag is already current. The default of 3
  // seconds allows 180 frames. A failed ASSERT leaves only this helper, so the calling test goes
  // on.
  void untilTag(int32_t hash, float maxSeconds = 3) {
    for (int i = 0; i < maxSeconds * 60 && tag() != hash; ++i) frames(1);
    ASSERT_EQ(tag(), hash);
  }
  // The count runs on through the whole test, so callers compare it with a value taken earlier.
  uint32_t jumpsSet() const {
    return animator->triggerSetCount(static_cast<size_t>(animator->controller()->parameterIndex("jump")));
  }
};

TEST_F(charControllerTest, WalkingMovesOnlyInTheWalkingStateAtTwoMetresASecond) {
  push(0, 0.5f);
  ASSERT_TRUE(avatar->isCharacterWalking);
  int still = 0;
  for (int i = 0; i < 120; ++i) {
    // The tag has to be read before the step: the avatar moves by the state it finds when the
    // frame begins, and the step may change it.
    const bool walkState = tag() == TarvexCharacter::walkingAnimationTagHash;  // what this frame's update reads
    const Vec3 before = position();
    frames(1);
    const float moved = glm::length(position() - before);
    if (!walkState) {
      EXPECT_LT(moved, 1e-4f) << "frame " << i << ": moved outside the walking state";
      ++still;
    }
  }
  // A blend of 0.2 s is 12 frames at 60 a second, so 10 leaves two frames of slack.
  EXPECT_GE(still, 10) << "the blend into the walk (0.2 s) stands still";
  const Vec3 from = position();
  seconds(1);
  EXPECT_NEAR(position().z - from.z, charController::kWalkSpeed, 0.05f) << "along the avatar's forward axis (+z)";
  EXPECT_NEAR(position().x, from.x, 1e-3f);
  release();
  EXPECT_TRUE(avatar->isCharacterIdle);
  // Half a second lets the blend back to idle finish before the resting position is taken.
  seconds(0.5f);
  const Vec3 stopped = position();
  seconds(0.5f);
  EXPECT_LT(glm::length(position() - stopped), 1e-3f);
}

TEST_F(charControllerTest, RunningMovesOnlyLateInTheTransitionsIntoTheRun) {
  struct Case {
    const char* name;
    bool walkFirst;
    int32_t transition;
    float after;  ///< the transition's normalised time from which the avatar runs
  };
  const Case cases[] = {{"from standing", false, TarvexCharacter::idleToRunTransition, charController::kIdleToRunAfter},
                        {"from walking", true, TarvexCharacter::walkToRunTransition, charController::kWalkToRunAfter}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    release();
    // Both cases start from the same spot, and the second that follows lets the animator settle in
    // idle, so the first case leaves nothing behind for the next.
    avatarObject->transform().setPosition(start);
    seconds(1);
    if (c.walkFirst) {
      push(0, 0.5f);
      untilTag(TarvexCharacter::walkingAnimationTagHash);
    }
    // A push of 0.95 runs where 0.5 walks.
    push(0, 0.95f);
    ASSERT_TRUE(avatar->isCharacterRunning);
    float firstMove = -1;
    for (int i = 0; i < 60; ++i) {
      // Like the tag, the transition's time is taken before the step, as that is the value the
      // frame acts on.
      const auto t = animator->getAnimatorTransitionInfo(0);
      const bool inTransition = t.nameHash == c.transition;
      const bool runState = tag() == TarvexCharacter::runningAnimationTagHash;
      const Vec3 before = position();
      frames(1);
      const float moved = glm::length(position() - before);
      if (moved < 1e-4f) continue;
      EXPECT_TRUE(runState || (inTransition && t.normalizedTime > c.after)) << "moved at " << t.normalizedTime;
      // Keeps only the first moving frame inside the transition. If the avatar never moves there,
      // the value stays -1 and the check after the loop fails.
      if (firstMove < 0 && inTransition) firstMove = t.normalizedTime;
      // Metres in one frame times 60 frames gives metres a second.
      EXPECT_NEAR(moved * 60, charController::kRunSpeed, 0.1f);
    }
    EXPECT_GT(firstMove, c.after) << "ran during the transition, once past its moment";
    EXPECT_LT(firstMove, c.after + 0.1f);
  }
}

// Each jump is measured from the frame its state becomes current and compared with the height and
// distance worked out from lift speed, gravity and clip times. By that frame the clip has already
// played through the blend, so the blend is taken off the times.
TEST_F(charControllerTest, EachJumpRisesAndCarriesAsFarAsItsNumbersSay) {
  struct Case {
    const char* name;
    float push;  ///< joystick y (0: standing)
    const char* from;
    const char* state;
    int32_t tagHash;
    float up, forward;  ///< m/s at the lift
  };
  const charController& cc = *controller;
  const Case cases[] = {
      {"standing", 0, "idle", "jumpIdle", TarvexCharacter::jumpIdleAnimationTagHash, cc.idleJumpwHeight, 0},
      {"walking", 0.5f, "walk", "jumpWalk", TarvexCharacter::jumpWalkAnimationTagHash, cc.walkJumpwHeight, cc.walkJump},
      {"running", 0.95f, "run", "jumpRun", TarvexCharacter::jumpRunAnimationTagHash, cc.runJumpwHeight, cc.runJump},
  };
  const float g = cc.gravityFactor;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    release();
    avatarObject->transform().setPosition(start);
    seconds(1);
    if (c.push > 0) {
      push(0, c.push);
      untilTag(engine::animatorHash(c.from));
    }
    const float L = clipLength(c.state);
    const float blend = transitionSeconds(c.from, c.state);
    const float reset = eventTime(c.state, "resetTrigger");
    // The ground height is taken before the press, so the apex is a rise above where the avatar
    // stood.
    const float ground = position().y;
    pressJump();
    // Follow the jump from the frame its state is current to the end the clip's event gives it.
    untilTag(c.tagHash);
    const Vec3 lift = position();
    float apex = 0;
    int airborne = 0;
    while (walkingGui()->isCharacterJumping) {
      frames(1);
      apex = std::max(apex, position().y - ground);
      airborne += !capsule->isGrounded();
      // Stops a jump that never ends: 600 airborne frames are 10 seconds.
      ASSERT_LT(airborne, 600);
    }
    const Vec3 end = position();
    float expectedApex, expectedLength;
    if (c.forward == 0) {
      // Lifted inside the normalised window 0.356..0.583, falling at 1 m/s after it.
      const float window = (charController::kIdleJumpUntil - charController::kIdleJumpFrom) * L;
      // The rise ends with the window or when gravity has used up the lift speed, whichever is
      // first. With a lift of 3 m/s and a gravity of 10 the top would come after 0.3 s.
      const float t = std::min(window, c.up / g);
      expectedApex = c.up * t - 0.5f * g * t * t;
      expectedLength = 0;
    } else {
      // Lifted until the normalised time 0.3 (less the blend, in which it waits), then falling four times as steeply;
      // carried forward until the clip's reset.
      const float t = charController::kLaunchUntil * L - blend;
      // The upward speed left when the lift ends. What it still adds is v² / (2 · 4g): 2 m/s at a
      // gravity of 10 gives 4 / 80 = 0.05 m. The clamp at 0 keeps a downward speed from counting
      // as height once it is squared.
      const float v = c.up - g * t;
      expectedApex = c.up * t - 0.5f * g * t * t + std::max(v, 0.0f) * std::max(v, 0.0f) / (2 * 4 * g);
      expectedLength = c.forward * (reset - blend);
    }
    EXPECT_NEAR(apex, expectedApex, 0.03f);
    EXPECT_NEAR(glm::length(glm::vec2(end.x - lift.x, end.z - lift.z)), expectedLength, 0.1f);
    EXPECT_GT(airborne, 10);
    // The jumping flag falls at the clip's event and not on landing, so the avatar gets half a
    // second to come down.
    seconds(0.5f);
    EXPECT_TRUE(capsule->isGrounded()) << "back on the ground";
    EXPECT_NEAR(position().y, ground, 0.03f);
  }
}

TEST_F(charControllerTest, TheJumpButtonStartsOneJumpAtATimeAndOnlyOnFoot) {
  const uint32_t before = jumpsSet();
  pressJump();
  pressJump();
  EXPECT_EQ(jumpsSet(), before + 1) << "a second press during the jump does nothing";
  while (walkingGui()->isCharacterJumping) frames(1);
  seconds(0.5f);
  // The states are written straight into the avatar. The count must stay at the one jump made
  // above through all four.
  for (uint8_t state : {TarvexCharacter::CHARACTER_TRANSITION_STATE, TarvexCharacter::CHARACTER_RELAXING_STATE,
                        TarvexCharacter::CHARACTER_DRIVING_STATE, TarvexCharacter::CHARACTER_PASSENGER_STATE}) {
    avatar->STATE = state;
    pressJump();
    // The cast prints the state as a number; a uint8_t would be printed as a character.
    EXPECT_EQ(jumpsSet(), before + 1) << "state " << int(state);
    EXPECT_FALSE(walkingGui()->isCharacterJumping);
  }
}

TEST_F(charControllerTest, FootstepsSoundOfTarmacOrSandAndFootprintsStayOnSand) {
  auto* sound = avatarObject->getComponent<characters::TarvexCharacterSound>();
  auto* source = avatarObject->getComponent<engine::AudioSource>();
  ASSERT_TRUE(sound && source && sound->tarmacFootStepSoundFile && sound->sandFootStepSoundFile);
  // Facing east from 4 m before the sand.
  avatarObject->transform().setPositionAndRotation({-4, 0.05f, 0}, engine::angleAxis(90, engine::axis::up));
  seconds(0.5f);
  // At 2 m/s, eight seconds of walking cover nearly 16 m, so the avatar crosses onto the sand
  // after about two seconds and has steps on both grounds.
  push(0, 0.5f);
  struct Step {
    float x;
    bool sand;
    float pitch;
  };
  std::vector<Step> steps;
  int printsOnTarmac = 0;
  bool wasPlaying = false;
  // Skips destroyed objects, which may still be among the roots.
  auto prints = [&] {
    int n = 0;
    for (engine::GameObject* r : world().roots()) n += !r->destroyed() && r->name() == "Footprint";
    return n;
  };
  for (int i = 0; i < 8 * 60; ++i) {
    frames(1);
    // One step is one change from silent to playing, so a sound that lasts several frames is
    // counted once.
    if (source->isPlaying() && !wasPlaying)
      steps.push_back({position().x, source->clip == sound->sandFootStepSoundFile, source->pitch});
    wasPlaying = source->isPlaying();
    // Overwritten on each frame until half a metre before the sand, so it ends up as the last
    // count taken on tarmac.
    if (position().x < -0.5f) printsOnTarmac = prints();
  }
  ASSERT_GE(steps.size(), 8u);
  int tarmac = 0, sand = 0;
  for (const Step& s : steps) {
    EXPECT_GE(s.pitch, 0.55f);
    EXPECT_LT(s.pitch, 0.64f);
    // A step sounds of what the avatar last touched; the crossing's step may sound either way.
    if (std::abs(s.x) > 0.6f) {
      EXPECT_EQ(s.sand, s.x > 0) << "step at x " << s.x;
    }
    tarmac += !s.sand;
    sand += s.sand;
  }
  EXPECT_GE(tarmac, 2);
  EXPECT_GE(sand, 2);
  EXPECT_EQ(printsOnTarmac, 0);
  EXPECT_GE(prints(), 4) << "footprints behind the avatar on the sand";
}

}  // namespace
}  // namespace avatartest
