// The animator on a headless device with the manual clock: name hashes, parameters and
// conditions, transitions with exit times and durations, clips that move child transforms, clip
// events, layers, content errors, and where in the frame the animators advance.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/animation/Animator.h"
#include "engine/base/Log.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "support/DeviceFixture.h"

namespace {

using engine::Animator;
using engine::Vec3;
using nlohmann::json;

// Writes down every clip event it hears as "function@clip", and takes only the ones it knows.
class EventLog : public engine::Component, public engine::AnimationEventReceiver {
  ENGINE_COMPONENT(EventLog)
 public:
  std::vector<std::string> heard;
  std::vector<std::string> takes{"step", "land", "reset"};
  bool onAnimationEvent(const engine::AnimationEvent& e) override {
    if (std::find(takes.begin(), takes.end(), e.functionName()) == takes.end()) return false;
    heard.push_back(e.functionName() + "@" + e.clip.name);
    return true;
  }
};

// Sets the walking speed in its update and looks at the animator in its lateUpdate.
class Driver : public engine::Component {
  ENGINE_COMPONENT(Driver)
 public:
  Animator* anim = nullptr;
  bool sawTransition = false;
  void update() override { anim->setInteger("speed", 1); }
  void lateUpdate() override { sawTransition = anim->isInTransition(0); }
};

// Two limbs, a walk that swings one leg, an idle that holds it, a one-shot jump.
json controller() {
  return json::parse(R"({
    "parameters": [ {"name": "speed", "type": "int"}, {"name": "jump", "type": "trigger"},
                    {"name": "sitting", "type": "bool"}, {"name": "lean", "type": "float", "default": 0.5} ],
    "clips": [
      {"name": "idle", "length": 2, "loop": true,
       "curves": [ {"path": "Body/Leg", "property": "rotation", "keys": [[0, [0, 0, 0]]]} ]},
      {"name": "walk", "length": 1, "loop": true,
       "curves": [ {"path": "Body/Leg", "property": "rotation", "keys": [[0, [30, 0, 0]], [0.5, [-30, 0, 0]], [1, [30, 0, 0]]]},
                   {"path": "Body", "property": "position", "keys": [[0, [0, 1, 0]], [0.5, [0, 1.1, 0]], [1, [0, 1, 0]]]} ],
       "events": [ {"time": 0.25, "function": "step"}, {"time": 0.75, "function": "step"} ]},
      {"name": "jump", "length": 1, "loop": false,
       "curves": [ {"path": "Body", "property": "position", "keys": [[0, [0, 1, 0]], [0.5, [0, 2, 0]], [1, [0, 1, 0]]]} ],
       "events": [ {"time": 0.9, "function": "land"}, {"time": 1.0, "function": "reset"} ]}
    ],
    "layers": [ {"name": "Base Layer", "defaultState": "idle",
      "states": [ {"name": "idle", "tag": "idle", "clip": "idle"}, {"name": "walk", "tag": "walk", "clip": "walk"},
                  {"name": "jump", "tag": "jumpIdle", "clip": "jump"}, {"name": "sit", "tag": "sitting"} ],
      "transitions": [
        {"from": "idle", "to": "walk", "duration": 0.25, "conditions": [{"parameter": "speed", "mode": "Equals", "threshold": 1}]},
        {"from": "walk", "to": "idle", "duration": 0.25, "conditions": [{"parameter": "speed", "mode": "Equals", "threshold": 0}]},
        {"from": "idle", "to": "jump", "duration": 0.1, "conditions": [{"parameter": "jump", "mode": "If"}]},
        {"from": "jump", "to": "idle", "exitTime": 0.95, "duration": 0.1},
        {"from": "walk", "to": "idle", "name": "lean stop", "exitTime": 0.5, "duration": 0,
         "conditions": [{"parameter": "lean", "mode": "Greater", "threshold": 0.9}]},
        {"from": "Any State", "to": "sit", "duration": 0, "conditions": [{"parameter": "sitting", "mode": "If"}]},
        {"from": "sit", "to": "idle", "duration": 0, "conditions": [{"parameter": "sitting", "mode": "IfNot"}]}
      ]} ]
  })");
}

class AnimatorTest : public ::testing::Test, public testsupport::DeviceFixture {
 protected:
  void SetUp() override {
    engine::Animation::registerComponentTypes();
    engine::ComponentTypes::add<EventLog>();
  }
  // An avatar-like object: Body (at y 1) with a Leg below it, the animator and the event log.
  engine::GameObject* build(const json& animator = controller()) {
    json settings = animator;
    settings["type"] = "Animator";
    json d = {{"name", "Avatar"},
              {"components", {settings, {{"type", "EventLog"}}}},
              {"children", {{{"name", "Body"}, {"position", {0, 1, 0}}, {"children", {{{"name", "Leg"}}}}}}}};
    engine::GameObject* go = device->scenes().build(d);
    anim = go->getComponent<Animator>();
    events = go->getComponent<EventLog>();
    leg = go->find("Body/Leg");
    body = go->find("Body");
    return go;
  }
  void frames(int n, float seconds = 0.02f) {
    for (int i = 0; i < n; ++i) device->step(seconds);
  }
  float legPitch() const { return engine::toEuler(leg->transform().localRotation()).x; }
  int32_t tag() const { return anim->getCurrentAnimatorStateInfo(0).tagHash; }

  Animator* anim = nullptr;
  EventLog* events = nullptr;
  engine::GameObject* leg = nullptr;
  engine::GameObject* body = nullptr;
};

TEST(AnimatorTestHash, TheGamesTagsAndTransitionsHashToTheirConstants) {
  const std::pair<const char*, int32_t> names[] = {
      {"walk", -1919845803},
      {"run", 1349952704},
      {"jumpIdle", -1967938070},
      {"jumpRun", 1956804853},
      {"jumpWalk", -620336470},
      {"sitting_idle_1", 31223467},
      {"sitting_idle_2", -1730855151},
      {"Male_Sitting_Pose", 137594045},
      {"Base Layer.walk -> Base Layer.run", -1093895875},
      {"Base Layer.idle -> Base Layer.run", -975708593},
      {"", 0},
  };
  for (const auto& [name, hash] : names) EXPECT_EQ(engine::animatorHash(name), hash) << name;
}

TEST_F(AnimatorTest, AnIntegerConditionStartsATransitionThatBlendsForItsDurationAndKeepsTheSourceCurrent) {
  build();
  frames(5);
  EXPECT_EQ(tag(), engine::animatorHash("idle"));
  anim->setInteger("speed", 1);
  device->step(0.02f);  // the transition starts in this frame's pass
  ASSERT_TRUE(anim->isInTransition(0));
  const auto info = anim->getAnimatorTransitionInfo(0);
  EXPECT_TRUE(info.isName("Base Layer.idle -> Base Layer.walk"));
  EXPECT_FLOAT_EQ(info.duration, 0.25f);
  EXPECT_NEAR(info.normalizedTime, 0.0f, 1e-6f);
  EXPECT_EQ(tag(), engine::animatorHash("idle")) << "the source stays current while it blends";
  EXPECT_TRUE(anim->getNextAnimatorStateInfo(0).isName("walk"));
  frames(5);  // 0.1 s in
  EXPECT_NEAR(anim->getAnimatorTransitionInfo(0).normalizedTime, 0.4f, 1e-4f);
  // Halfway between idle's level leg and walk's (about 30 degrees at 0.1 s into the walk).
  EXPECT_GT(legPitch(), 3.0f);
  EXPECT_LT(legPitch(), 20.0f);
  frames(8);  // 0.26 s: done
  EXPECT_FALSE(anim->isInTransition(0));
  EXPECT_EQ(tag(), engine::animatorHash("walk"));
  EXPECT_EQ(anim->getAnimatorTransitionInfo(0).nameHash, 0);
  EXPECT_NEAR(anim->getCurrentAnimatorStateInfo(0).normalizedTime, 0.26f, 1e-4f) << "walk played during the blend";
}

TEST_F(AnimatorTest, AClipMovesItsChildrenByItsKeysAndLoopsAndOtherStatesHoldTheRestPose) {
  build();
  anim->setInteger("speed", 1);
  frames(1);
  frames(13);  // the blend is over; walk at 0.26
  struct Case {
    float at;     ///< walk's normalised time
    float pitch;  ///< degrees, in [0, 360)
    float height;
  };
  // Walk loops every second: keys at 0 (30 degrees, 1 m), 0.5 (-30, 1.1 m), 1 (30, 1 m).
  const Case cases[] = {{0.5f, 330, 1.1f}, {0.75f, 0, 1.05f}, {1.0f, 30, 1.0f}, {1.25f, 0, 1.05f}, {2.5f, 330, 1.1f}};
  for (const Case& c : cases) {
    anim->play("walk", 0, c.at);
    anim->advance(0);
    EXPECT_NEAR(std::fmod(legPitch() + 360.0f, 360.0f), c.pitch, 0.05f) << c.at;
    EXPECT_NEAR(body->transform().localPosition().y, c.height, 1e-4f) << c.at;
  }
  // "sit" has no clip: everything the clips move is back at its pose from before the animator.
  anim->setBool("sitting", true);
  frames(1);
  EXPECT_EQ(tag(), engine::animatorHash("sitting"));
  EXPECT_NEAR(body->transform().localPosition().y, 1.0f, 1e-6f);
  EXPECT_NEAR(legPitch(), 0.0f, 1e-3f);
}

TEST_F(AnimatorTest, ATriggerIsUsedUpByItsTransitionAndAnExitTimeEndsAOneShotState) {
  build();
  frames(1);
  anim->setTrigger("jump");
  EXPECT_TRUE(anim->getBool("jump"));
  EXPECT_EQ(anim->triggerSetCount(1), 1u);
  frames(1);
  EXPECT_FALSE(anim->getBool("jump")) << "used up when the transition started";
  EXPECT_TRUE(anim->getNextAnimatorStateInfo(0).isTag("jumpIdle"));
  frames(6);  // 0.12 s: the blend is over
  ASSERT_EQ(tag(), engine::animatorHash("jumpIdle"));
  // The jump does not loop: its normalised time runs on until the exit time of 0.95.
  float last = 0;
  while (tag() == engine::animatorHash("jumpIdle") && !anim->isInTransition(0)) {
    last = anim->getCurrentAnimatorStateInfo(0).normalizedTime;
    device->step(0.02f);
  }
  EXPECT_NEAR(last, 0.94f, 0.011f);
  EXPECT_TRUE(anim->getNextAnimatorStateInfo(0).isTag("idle"));
  // A trigger set while no transition tests it stays set.
  anim->setTrigger("jump");
  frames(2);
  EXPECT_TRUE(anim->getBool("jump")) << "a transition under way is never interrupted";
}

TEST_F(AnimatorTest, ALoopingStateOffersItsExitTimeOncePerLoopWhenTheConditionsHold) {
  build();
  anim->setInteger("speed", 1);
  frames(15);  // walk, at about 0.28
  ASSERT_EQ(tag(), engine::animatorHash("walk"));
  anim->setFloat("lean", 1);  // "lean stop": exit time 0.5 of each loop
  const float before = anim->getCurrentAnimatorStateInfo(0).normalizedTime;
  while (tag() == engine::animatorHash("walk")) device->step(0.02f);
  EXPECT_NEAR(before, 0.28f, 0.02f);
  EXPECT_EQ(tag(), engine::animatorHash("idle")) << "switched at once (duration 0)";
  // Set after the moment of a loop, it waits for the next loop's.
  anim->setFloat("lean", 0.5f);
  anim->setInteger("speed", 1);
  frames(1);
  frames(13);
  anim->play("walk", 0, 0.6f);
  anim->setFloat("lean", 1);
  int framesToSwitch = 0;
  while (tag() == engine::animatorHash("walk")) {
    device->step(0.02f);
    ++framesToSwitch;
  }
  EXPECT_NEAR(framesToSwitch, 45, 1) << "from 0.6 to 1.5";
}

TEST_F(AnimatorTest, ClipEventsReachTheObjectsComponentsAtTheirMomentsAcrossLoopsAndBlends) {
  build();
  anim->setInteger("speed", 1);
  frames(1);
  frames(100);  // 2 s of walk (0.25 s of it blending in): steps at 0.25 and 0.75 of each loop
  int steps = 0;
  for (const auto& h : events->heard) steps += h == "step@walk";
  EXPECT_EQ(steps, 4);
  // The jump's land and reset moments are heard even though the state blends out before its end.
  anim->setInteger("speed", 0);
  frames(20);
  events->heard.clear();
  anim->setTrigger("jump");
  frames(80);
  EXPECT_EQ(events->heard, (std::vector<std::string>{"land@jump", "reset@jump"}));
}

TEST_F(AnimatorTest, AnEventNobodyTakesIsLoggedOnce) {
  engine::LogCapture log(device->log());
  json c = controller();
  c["clips"][1]["events"].push_back({{"time", 0.5}, {"function", "wave"}});
  build(c);
  anim->setInteger("speed", 1);
  frames(1);
  frames(150);
  int lines = 0;
  for (const auto& line : log.lines()) lines += line.find("animation event 'wave' of clip 'walk'") != std::string::npos;
  EXPECT_EQ(lines, 1);
}

TEST_F(AnimatorTest, AnUpperLayerOverridesWhatItMovesByItsWeight) {
  json c = controller();
  c["clips"].push_back(json::parse(
      R"({"name": "wave", "length": 1, "loop": true, "curves": [{"path": "Body/Leg", "property": "position", "keys": [[0, [0, 0.5, 0]]]}]})"));
  c["layers"].push_back(json::parse(
      R"({"name": "Arms", "weight": 0.5, "states": [{"name": "wave", "clip": "wave"}]})"));
  build(c);
  frames(1);
  EXPECT_NEAR(leg->transform().localPosition().y, 0.25f, 1e-5f);
  anim->setLayerWeight(1, 1);
  frames(1);
  EXPECT_NEAR(leg->transform().localPosition().y, 0.5f, 1e-5f);
  EXPECT_NEAR(body->transform().localPosition().y, 1.0f, 1e-5f) << "the base layer's idle is untouched";
  EXPECT_TRUE(anim->getCurrentAnimatorStateInfo(1).isName("wave"));
}

TEST_F(AnimatorTest, AnimatorsAdvanceAfterTheFramesUpdatesAndBeforeLateUpdate) {
  engine::GameObject* go = build();
  auto* driver = go->addComponent<Driver>();
  driver->anim = anim;
  device->step(0.02f);
  EXPECT_TRUE(driver->sawTransition) << "set in update, started before lateUpdate of the same frame";
  // A disabled animator stands still.
  anim->setEnabled(false);
  const float t = anim->getNextAnimatorStateInfo(0).normalizedTime;
  frames(3);
  EXPECT_EQ(anim->getNextAnimatorStateInfo(0).normalizedTime, t);
}

TEST_F(AnimatorTest, BadContentIsRefusedWithWhatIsWrong) {
  struct Case {
    const char* patch;  ///< JSON merged into the controller
    const char* error;
  };
  const Case cases[] = {
      {R"({"parameters": [{"name": "speed", "type": "integer"}]})", "type 'integer'"},
      {R"({"layers": []})", "at least one layer"},
      {R"({"layers": [{"name": "L", "states": [{"name": "a", "clip": "none"}]}]})", "no clip named 'none'"},
      {R"({"layers": [{"name": "L", "states": [{"name": "a"}], "transitions": [{"from": "a", "to": "b", "exitTime": 1}]}]})",
       "no state named 'b'"},
      {R"({"layers": [{"name": "L", "states": [{"name": "a"}, {"name": "b"}], "transitions": [{"from": "a", "to": "b"}]}]})",
       "an exit time or at least one condition"},
      {R"({"layers": [{"name": "L", "states": [{"name": "a"}, {"name": "b"}], "transitions": [{"from": "a", "to": "b",
           "conditions": [{"parameter": "speed", "mode": "If"}]}]}]})",
       "does not fit parameter 'speed'"},
      {R"({"clips": [{"name": "c", "length": 0}]})", "more than 0 s"},
      {R"({"clips": [{"name": "c", "curves": [{"path": "Body", "keys": [[1, [0, 0, 0]], [0, [0, 0, 0]]]}]}]})",
       "time order"},
      {R"({"clips": [{"name": "c", "length": 1, "events": [{"time": 2, "function": "step"}]}]})", "outside the clip"},
  };
  for (const Case& c : cases) {
    json d = controller();
    d.merge_patch(json::parse(c.patch));
    try {
      build(d);
      ADD_FAILURE() << "accepted: " << c.patch;
    } catch (const engine::SceneError& e) {
      EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
    }
  }
}

}  // namespace
