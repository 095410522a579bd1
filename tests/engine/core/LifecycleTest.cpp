// The order of the component life cycle, activation, destruction and single-instance managers.
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "support/DeviceFixture.h"

namespace {

using engine::Component;
using engine::GameObject;

// Writes "<tag>.<hook>" for every call into a shared journal.
struct Journal {
  std::vector<std::string> lines;
  // Hands over the lines written since the last call and starts afresh, so each expectation covers
  // one stretch of the test. A moved-from vector has no guaranteed content, hence the clear.
  std::vector<std::string> take() {
    auto out = std::move(lines);
    lines.clear();
    return out;
  }
};

class Recorder : public Component {
  ENGINE_COMPONENT(Recorder)
 public:
  // Keeps a reference to the journal, which must therefore outlive the component, shut-down
  // included.
  Recorder(Journal& j, std::string tag) : j_(j), tag_(std::move(tag)) {}
  void awake() override { note("awake"); }
  void onEnable() override { note("onEnable"); }
  void start() override { note("start"); }
  void update() override { note("update"); }
  void fixedUpdate() override { note("fixedUpdate"); }
  void lateUpdate() override { note("lateUpdate"); }
  void onGUI() override { note("onGUI"); }
  void onDisable() override { note("onDisable"); }
  void onDestroy() override { note("onDestroy"); }
  void onApplicationPause(bool p) override { note(p ? "pause" : "resume"); }

 private:
  void note(const char* hook) { j_.lines.push_back(tag_ + "." + hook); }
  Journal& j_;
  std::string tag_;
};

// Only a per-frame hook: it must not land in the per-step list.
class UpdateOnly : public Component {
  ENGINE_COMPONENT(UpdateOnly)
 public:
  int updates = 0;
  void update() override { ++updates; }
};

// The journal outlives the device, whose shut-down still calls onDisable and onDestroy.
struct JournalHolder {
  Journal j;
};
// The order of the bases matters: they are destroyed in reverse, so the device fixture goes first
// and its last hooks still find the journal alive.
class LifecycleTest : public ::testing::Test, public JournalHolder, public testsupport::DeviceFixture {};

TEST_F(LifecycleTest, FirstFrameRunsStartBeforeAnyStepOrUpdateAndLateAfterAllUpdates) {
  GameObject* a = world().createObject("a");
  GameObject* b = world().createObject("b");
  a->addComponent<Recorder>(j, "a");
  b->addComponent<Recorder>(j, "b");
  // Both hooks run inside addComponent, one component at a time, before any frame.
  EXPECT_EQ(j.take(), (std::vector<std::string>{"a.awake", "a.onEnable", "b.awake", "b.onEnable"}));

  device->step(0.02f);  // exactly one physics step
  // Each phase goes through all components, in the order they were added, before the next phase
  // begins. That is why `b.start` comes before `a.fixedUpdate`.
  EXPECT_EQ(j.take(), (std::vector<std::string>{"a.start", "b.start", "a.fixedUpdate", "b.fixedUpdate", "a.update",
                                                "b.update", "a.lateUpdate", "b.lateUpdate", "a.onGUI", "b.onGUI"}));
}

TEST_F(LifecycleTest, ComponentAddedDuringUpdateStartsBeforeItsOwnFirstUpdate) {
  struct Spawner : Component {
    Journal* j;
    bool done = false;
    void update() override {
      // Spawns once only; otherwise every later frame would add another "late" and mix its lines
      // into the journal.
      if (done) return;
      done = true;
      // Adds a component while the update phase is running, so the world's own list grows under
      // the loop that is calling this hook.
      gameObject().addComponent<Recorder>(*j, "late");
    }
  };
  auto* s = world().createObject("s")->addComponent<Spawner>();
  s->j = &j;
  device->step(0.01f);  // no physics step in this frame
  EXPECT_EQ(j.take(), (std::vector<std::string>{"late.awake", "late.onEnable"}))
      << "added mid-frame: awake at once, no per-frame hook before its start";
  // The new component may not run any per-frame hook before its start.
  j.lines.clear();
  device->step(0.01f);
  auto lines = j.take();
  // Stops the test here when nothing was recorded, as front() on an empty vector is undefined.
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "late.start");
}

TEST_F(LifecycleTest, InactiveObjectDefersAwakeUntilActivatedAndDeactivationDisables) {
  GameObject* parent = world().createObject("parent");
  GameObject* child = world().createObject("child", parent);
  // Switched off before the component is added: the child's own flag stays on, but it is inactive
  // through its parent, which is enough to hold back awake.
  parent->setActive(false);
  child->addComponent<Recorder>(j, "c");
  EXPECT_TRUE(j.take().empty());
  EXPECT_FALSE(child->activeInHierarchy());

  parent->setActive(true);
  EXPECT_EQ(j.take(), (std::vector<std::string>{"c.awake", "c.onEnable"}));
  // No frame has run since activation, so start is still owed. It comes with the first step after
  // the next activation, without a second awake.
  parent->setActive(false);
  EXPECT_EQ(j.take(), (std::vector<std::string>{"c.onDisable"}));
  device->step(0.02f);
  EXPECT_TRUE(j.take().empty()) << "an inactive object gets no calls";
  parent->setActive(true);
  device->step(0.02f);
  auto lines = j.take();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], "c.onEnable");
  EXPECT_EQ(lines[1], "c.start") << "awake runs once, start waits for the first active frame";
}

TEST_F(LifecycleTest, DestroyedObjectGetsNoMoreCallsAndEndsWithDisableThenDestroy) {
  struct Killer : Component {
    GameObject* target = nullptr;
    void update() override {
      if (target) engine::destroy(target);
      // Cleared so that later frames don't use the pointer to an object that is gone by then.
      target = nullptr;
    }
  };
  // The killer comes first in update order, so the victim's update of that frame must not run.
  auto* killer = world().createObject("k")->addComponent<Killer>();
  GameObject* victim = world().createObject("victim");
  world().createObject("child", victim)->addComponent<Recorder>(j, "child");
  victim->addComponent<Recorder>(j, "v");
  engine::Ref<GameObject> ref(victim);
  // A full frame first, so that the awake and start lines are out of the journal and both
  // recorders are running when the kill comes.
  device->step(0.02f);
  j.take();
  killer->target = victim;
  device->step(0.02f);
  auto lines = j.take();
  // The leading dot matters: the victim may still get its fixedUpdate, which runs before the
  // killer's update in the same frame, and "v.fixedUpdate" doesn't contain ".update".
  for (const auto& l : lines) EXPECT_EQ(l.find(".update"), std::string::npos) << l;
  EXPECT_NE(std::find(lines.begin(), lines.end(), "v.onDisable"), lines.end());
  auto dis = std::find(lines.begin(), lines.end(), "v.onDisable");
  auto des = std::find(lines.begin(), lines.end(), "v.onDestroy");
  ASSERT_NE(des, lines.end());
  // Both iterators point into the same vector, so comparing them compares the order of the calls.
  EXPECT_LT(dis, des);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "child.onDestroy"), lines.end());
  EXPECT_FALSE(ref) << "a reference reads as gone";
  device->step(0.02f);
  EXPECT_TRUE(j.take().empty());
}

TEST_F(LifecycleTest, OnlyOverriddenHooksAreListed) {
  // Compared for equality, so a hook listed without being overridden fails as well. Hooks such as
  // awake or onDestroy have no bit in the mask.
  EXPECT_EQ(engine::phasesOf<UpdateOnly>(), engine::kPhaseUpdate);
  EXPECT_EQ(engine::phasesOf<Recorder>(),
            engine::kPhaseUpdate | engine::kPhaseFixedUpdate | engine::kPhaseLateUpdate | engine::kPhaseGui);
  auto* u = world().createObject("u")->addComponent<UpdateOnly>();
  // As long as five physics steps of 0.02 s, yet the per-frame hook must run just once.
  device->step(0.1f);
  EXPECT_EQ(u->updates, 1);
}

TEST_F(LifecycleTest, DisabledComponentSkipsFrameCallsButKeepsItsRoutines) {
  auto* r = world().createObject("r")->addComponent<Recorder>(j, "r");
  int ticks = 0;
  // The counter is passed as an argument and not captured: a coroutine copies its parameters into
  // its own frame, but captures stay in the lambda object, a temporary that is gone after this
  // statement while the routine lives on.
  r->startRoutine([](int& t) -> engine::Routine {
    for (;;) {
      ++t;
      co_await engine::Wait::frame();
    }
  }(ticks));
  device->step(0.02f);
  j.take();
  r->setEnabled(false);
  EXPECT_EQ(j.take(), (std::vector<std::string>{"r.onDisable"}));
  int before = ticks;
  device->step(0.02f);
  EXPECT_TRUE(j.take().empty());
  EXPECT_EQ(ticks, before + 1);
}

TEST_F(LifecycleTest, PauseReachesActiveComponents) {
  world().createObject("a")->addComponent<Recorder>(j, "a");
  // Drops the awake and onEnable lines. No frame is stepped in this test, so the pause calls come
  // straight from setPaused and don't wait for start.
  j.take();
  device->setPaused(true);
  device->setPaused(false);
  EXPECT_EQ(j.take(), (std::vector<std::string>{"a.pause", "a.resume"}));
}

class Manager : public Component {
  ENGINE_COMPONENT(Manager)
 public:
  bool isInstance = false;
  std::vector<std::string>* undone = nullptr;
  // The first claim wins and returns true. A later one returns false and marks the claimant's own
  // object for destruction.
  void awake() override { isInstance = engine::Instance<Manager>::claim(this); }
  // Only the instance undoes what it set up.
  void onDestroy() override {
    // Asked while the object is being destroyed, so the instance must still be registered at that
    // moment; it is released only afterwards. A rejected copy fails this check and leaves the
    // winner's work alone.
    if (undone && engine::Instance<Manager>::holds(device(), this)) undone->push_back(gameObject().name());
  }
};

TEST_F(LifecycleTest, SecondCopyOfASingleInstanceManagerDestroysItsOwnObject) {
  auto* first = world().createObject("first")->addComponent<Manager>();
  GameObject* secondObject = world().createObject("second");
  auto* second = secondObject->addComponent<Manager>();
  std::vector<std::string> undone;
  // Set after awake has run. The second manager can still be written to, as its object is only
  // marked for destruction until the next step.
  first->undone = second->undone = &undone;
  EXPECT_TRUE(first->isInstance);
  EXPECT_FALSE(second->isInstance);
  // Reads as destroyed at once, while the object leaves the world with the step below.
  EXPECT_TRUE(secondObject->destroyed());
  EXPECT_EQ(engine::Instance<Manager>::get(*device), first);
  device->step(0.02f);
  EXPECT_EQ(world().find("second"), nullptr);
  EXPECT_NE(world().find("first"), nullptr);
  // The second copy's onDestroy has run by now and added nothing, although it had the same list.
  EXPECT_TRUE(undone.empty());
  // Once the instance is gone a new copy may take its place.
  engine::destroy(&first->gameObject());
  device->step(0.02f);
  EXPECT_EQ(undone, std::vector<std::string>{"first"});
  EXPECT_EQ(engine::Instance<Manager>::get(*device), nullptr);
  auto* third = world().createObject("third")->addComponent<Manager>();
  EXPECT_TRUE(third->isInstance);
}

TEST_F(LifecycleTest, ChildrenByIndexNameAndPathAndWorldPose) {
  GameObject* car = world().createObject("Car");
  GameObject* seats = world().createObject("Seats", car);
  GameObject* driver = world().createObject("DriverSeat", seats);
  world().createObject("PassengerSeat", seats);
  EXPECT_EQ(car->child(0), seats);
  EXPECT_EQ(seats->child(1)->name(), "PassengerSeat");
  // An index past the last child answers null instead of failing.
  EXPECT_EQ(car->child(5), nullptr);
  EXPECT_EQ(car->find("Seats/DriverSeat"), driver);
  EXPECT_EQ(car->find("Seats/Nope"), nullptr);
  EXPECT_EQ(car->findChild("DriverSeat"), nullptr) << "findChild looks one level down only";

  car->transform().setPosition({10, 0, 5});
  car->transform().setEulerAngles({0, 90, 0});  // facing +x
  driver->transform().setLocalPosition({0, 1, 2});  // 2 m ahead
  // A yaw of 90 degrees turns local +z into world +x, so the offset (0, 1, 2) becomes (2, 1, 0).
  // Added to the car's (10, 0, 5) this gives (12, 1, 5). The seats object in between has no offset
  // of its own.
  engine::Vec3 p = driver->transform().position();
  EXPECT_NEAR(p.x, 12, 1e-4);
  EXPECT_NEAR(p.y, 1, 1e-4);
  EXPECT_NEAR(p.z, 5, 1e-4);
  EXPECT_NEAR(driver->transform().forward().x, 1, 1e-5);

  // Re-parenting keeps the world pose by default.
  driver->setParent(nullptr);
  p = driver->transform().position();
  EXPECT_NEAR(p.x, 12, 1e-4);
  EXPECT_NEAR(driver->transform().eulerAngles().y, 90, 1e-3);
}

}  // namespace
