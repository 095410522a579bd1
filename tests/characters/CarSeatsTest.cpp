// Car seats between phones and the room service in one process: the car owner's phone decides
// every seat, a new car lets nobody in but its owner, a seat goes to one player, a passenger
// asking at a free car's door ends up at the wheel and otherwise in the passenger seat, the
// driver's phone runs the car for everyone, a car that goes while someone sits in it leaves
// that player on foot where the seat was (but not on a phone that is shutting down), a seated
// player's own name is hidden on its own screen only, and the others see it just above the roof.
#include <gtest/gtest.h>

#include "characters/SeatBot.h"
#include "characters/TarvexCharacter.h"
#include "characters/carSeatIdentifier.h"
#include "characters/characterCarRide.h"
#include "characters/characterPassengerGUI.h"
#include "driving/Car_Move.h"
#include "driving/guiTouchesManager.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/physics/Rigidbody.h"
#include "engine/gui/Text.h"
#include "engine/render/TextMesh.h"
#include "platform/realtime/NetworkView.h"
#include "platform/realtime/RealtimeClient.h"
#include "rooms/zelvanNetworkManager.h"
#include "screens/TarvexBillboard.h"
#include "screens/ToastNotificationManager.h"
#include "strings/zelvan_strings.h"
#include "support/TownHarness.h"

namespace {

using characters::TarvexCharacter;
using characters::carSeatIdentifier;
using engine::Vec3;
using townsupport::TownHarness;
using townsupport::TownPhone;

constexpr uint8_t kOnFoot = TarvexCharacter::CHARACTER_ON_FOOT_STATE;
constexpr uint8_t kDriving = TarvexCharacter::CHARACTER_DRIVING_STATE;
constexpr uint8_t kPassenger = TarvexCharacter::CHARACTER_PASSENGER_STATE;

class CarSeatsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    alice = &h.addTownPhone("alice", {"2-1-1-2"});
    bob = &h.addTownPhone("bob", {"2-1-1-2"});
    cid = &h.addTownPhone("cid", {"2-1-1-2"});
    ASSERT_TRUE(h.enterNearestRoom({alice, bob, cid}));
    // The town's notices, which the main scene's canvas would show.
    for (TownPhone* p : {alice, bob, cid}) {
      engine::GameObject* toasts = p->device().world().createObject("Toasts");
      auto* box = toasts->addComponent<engine::Text>();
      toasts->addComponent<screens::ToastNotificationManager>()->toastMesg = box;
    }
    // Every phone has Alice's car with its seats.
    ASSERT_TRUE(h.until([&] { return seat(*bob, "carSeatDriver") && seat(*cid, "carSeatRearRight"); }));
  }

  // Alice's car as the phone `on` has it.
  engine::GameObject* car(TownPhone& on) {
    const int32_t actor = aliceActor ? aliceActor : alice->rt().localActorId();
    for (auto* move : on.device().world().findObjectsOfType<driving::Car_Move>()) {
      const realtime::NetworkView* view = realtime::NetworkView::of(move->gameObject());
      if (view && view->creatorActorId() == actor) return &move->gameObject();
    }
    return nullptr;
  }
  carSeatIdentifier* seat(TownPhone& on, const char* name) {
    engine::GameObject* c = car(on);
    engine::GameObject* s = c ? c->findInDescendants(name) : nullptr;
    return s ? s->getComponent<carSeatIdentifier>() : nullptr;
  }
  static TarvexCharacter* avatar(TownPhone& p) { return TarvexCharacter::forLocalPlayer(p.device()); }
  static uint8_t state(TownPhone& p) { return avatar(p) ? avatar(p)->STATE : 255; }
  // The phone's player asks for the seat, as the get-in button does at that seat.
  void ask(TownPhone& p, const char* seatName) {
    characters::characterCarRide* ride = characters::characterCarRide::instance(p.device());
    ASSERT_NE(ride, nullptr);
    ride->tryGetInsideTheCar(seat(p, seatName)->gameObject());
  }
  void getOut(TownPhone& p, bool lock) { characters::characterPassengerGUI::instance(p.device())->getOutOfTheCar(lock); }
  static std::string toast(TownPhone& p) {
    auto* toasts = screens::ToastNotificationManager::instance(p.device());
    return toasts && toasts->toastMesg ? toasts->toastMesg->text : std::string();
  }
  static const strings::zelvan_strings& text(TownPhone& p) { return strings::zelvan_strings::of(p.device()); }
  // Alice sits at her wheel and gets out leaving the car open.
  void openAlicesCar() {
    ask(*alice, "carSeatDriver");
    ASSERT_TRUE(h.until([&] { return state(*alice) == kDriving; }));
    getOut(*alice, false);
    ASSERT_TRUE(h.until([&] { return state(*alice) == kOnFoot && !seat(*alice, "carSeatDriver")->occupied; }));
  }
  int32_t carOwnerOn(TownPhone& p) { return realtime::NetworkView::of(*car(p))->ownerActorId(); }
  // The name over the avatar of `actor` as the phone `on` draws it.
  static engine::TextMesh* name(TownPhone& on, int32_t actor) {
    for (TarvexCharacter* a : on.device().world().findObjectsOfType<TarvexCharacter>()) {
      const realtime::NetworkView* view = realtime::NetworkView::of(a->gameObject());
      auto* billboard = a->gameObject().getComponentInChildren<screens::TarvexBillboard>(true);
      if (view && view->creatorActorId() == actor && billboard) return billboard->getComponent<engine::TextMesh>();
    }
    return nullptr;
  }

  TownHarness h;
  TownPhone *alice = nullptr, *bob = nullptr, *cid = nullptr;
  int32_t aliceActor = 0;  ///< hers in the room, kept once she may leave it
};

TEST_F(CarSeatsTest, ANewCarTakesOnlyItsOwnerAndAfterANoToTheLockAnyoneAndTheDriverRunsIt) {
  // Locked: Bob is told so and stays on foot; nothing on Alice's phone changes.
  ask(*bob, "carSeatDriver");
  EXPECT_EQ(state(*bob), TarvexCharacter::CHARACTER_TRANSITION_STATE) << "waiting for the owner's answer";
  ASSERT_TRUE(h.until([&] { return state(*bob) == kOnFoot; }));
  EXPECT_EQ(toast(*bob), text(*bob).carIsLocked);
  EXPECT_FALSE(seat(*alice, "carSeatDriver")->occupied);
  // The owner sits in her own locked car, at the wheel with the dashboard on her car: standing at
  // the driver's door she is at the seat, and the get-in button shows and takes her tap.
  carSeatIdentifier* driverSeat = seat(*alice, "carSeatDriver");
  avatar(*alice)->transform().setPosition(driverSeat->positionOutside->transform().position() + Vec3{0.3f, 0, 0});
  ASSERT_TRUE(h.until([&] { return avatar(*alice)->currentSeatGameobject.get() == &driverSeat->gameObject(); }));
  ASSERT_TRUE(h.until([&] { return h.tap(*alice, "TownControls/GetIn"); })) << "the button fades in, then takes touches";
  ASSERT_TRUE(h.until([&] { return state(*alice) == kDriving; }));
  EXPECT_EQ(avatar(*alice)->gameObject().parent(), seat(*alice, "carSeatDriver")->seat.get());
  EXPECT_TRUE(driving::guiTouchesManager::instance(alice->device())->drivingAttachedCar());
  EXPECT_EQ(alice->device().settings().getInt("hintDriverSeat"), 1);
  // She gets out and leaves it open: beside the driver's door, on foot, the seat free.
  getOut(*alice, false);
  ASSERT_TRUE(h.until([&] { return state(*alice) == kOnFoot; }));
  const Vec3 door = seat(*alice, "carSeatDriver")->positionOutside->transform().position();
  EXPECT_LT(glm::length(avatar(*alice)->transform().position() - door), 0.3f);
  EXPECT_EQ(avatar(*alice)->gameObject().parent(), alice->town);
  EXPECT_FALSE(driving::guiTouchesManager::instance(alice->device())->drivingAttachedCar());

  // Now Bob gets in, takes the car's view, and his phone drives it for everyone.
  ask(*bob, "carSeatDriver");
  ASSERT_TRUE(h.until([&] { return state(*bob) == kDriving; }));
  ASSERT_TRUE(h.until([&] { return carOwnerOn(*alice) == bob->rt().localActorId() &&
                                   carOwnerOn(*cid) == bob->rt().localActorId(); }));
  EXPECT_TRUE(realtime::NetworkView::of(*car(*bob))->isMine());
  EXPECT_EQ(seat(*alice, "carSeatDriver")->occuipant, bob->rt().localActorId());
  EXPECT_FALSE(seat(*bob, "carSeatDriver")->networkView()->isMine()) << "the seats stay with the car's owner";
  const Vec3 before = car(*cid)->transform().position();
  driving::guiTouchesManager::instance(bob->device())->isGasPadelPressed = true;
  h.stepFor(120);
  driving::guiTouchesManager::instance(bob->device())->isGasPadelPressed = false;
  const Vec3 driven = car(*bob)->transform().position();
  EXPECT_GT(glm::length(driven - before), 3.0f) << "Bob's phone moved the car";
  ASSERT_TRUE(h.until([&] { return glm::length(car(*cid)->transform().position() - car(*bob)->transform().position()) < 1.5f; }))
      << "and the others see it where Bob's phone has it";
}

TEST_F(CarSeatsTest, TwoPlayersAskingForOneSeatGetOneAnswerEachAndOneSeat) {
  openAlicesCar();
  ask(*bob, "carSeatDriver");
  ask(*cid, "carSeatDriver");
  ASSERT_TRUE(h.until([&] { return state(*bob) != TarvexCharacter::CHARACTER_TRANSITION_STATE &&
                                   state(*cid) != TarvexCharacter::CHARACTER_TRANSITION_STATE; }));
  h.stepFor(30);
  const bool bobDrives = state(*bob) == kDriving, cidDrives = state(*cid) == kDriving;
  EXPECT_NE(bobDrives, cidDrives) << "exactly one of them sits at the wheel";
  TownPhone& refused = bobDrives ? *cid : *bob;
  EXPECT_EQ(state(refused), kOnFoot);
  EXPECT_EQ(toast(refused), text(refused).seatOccupied);
  EXPECT_EQ(seat(*alice, "carSeatDriver")->occuipant, (bobDrives ? *bob : *cid).rt().localActorId());
}

TEST_F(CarSeatsTest, APassengerAtAFreeCarDrivesItAndAtATakenOneRidesThroughTheDriverSeat) {
  openAlicesCar();
  // Bob walks up to the passenger door of the free, open car: he is seated at the wheel.
  ask(*bob, "carSeatPassenger");
  ASSERT_TRUE(h.until([&] { return state(*bob) == kDriving; }));
  EXPECT_EQ(avatar(*bob)->gameObject().parent(), seat(*bob, "carSeatDriver")->seat.get());
  // Cid asks at the same door: the driver seat is taken, so his own seat is asked next.
  ask(*cid, "carSeatPassenger");
  ASSERT_TRUE(h.until([&] { return state(*cid) == kPassenger; }));
  EXPECT_EQ(avatar(*cid)->gameObject().parent(), seat(*cid, "carSeatPassenger")->seat.get());
  EXPECT_TRUE(seat(*cid, "carSeatPassenger")->loopBackRequestdone);
  EXPECT_EQ(seat(*alice, "carSeatPassenger")->occuipant, cid->rt().localActorId());
  EXPECT_NE(carOwnerOn(*alice), cid->rt().localActorId()) << "a passenger takes no car";
  // He gets out: the routing is forgotten, the seat free again.
  getOut(*cid, false);
  ASSERT_TRUE(h.until([&] { return state(*cid) == kOnFoot && !seat(*alice, "carSeatPassenger")->occupied; }));
  EXPECT_FALSE(seat(*cid, "carSeatPassenger")->loopBackRequestdone);
  EXPECT_EQ(state(*bob), kDriving) << "the driver stays";
}

TEST_F(CarSeatsTest, WithoutAnAnswerTheAvatarIsBackOnFootAfterFiveSecondsAndALateGrantStillSeatsIt) {
  h.pauseServer(true);
  ask(*alice, "carSeatDriver");
  h.stepFor(static_cast<int>(4.8 / realtimetest::RoomsHarness::kRoundSeconds));
  EXPECT_EQ(state(*alice), TarvexCharacter::CHARACTER_TRANSITION_STATE);
  h.stepFor(static_cast<int>(0.4 / realtimetest::RoomsHarness::kRoundSeconds));
  EXPECT_EQ(state(*alice), kOnFoot);
  h.pauseServer(false);
  ASSERT_TRUE(h.until([&] { return state(*alice) == kDriving; }));
}

// The car goes under its riders in the two ways it can: its owner leaves the room, or goes to the
// car shop (which takes the owner's car and avatar out of the room while the owner stays).
class CarGoneTest : public CarSeatsTest, public ::testing::WithParamInterface<bool> {};

TEST_P(CarGoneTest, TheRidersAreBackOnFootWhereTheirSeatsWereAndToldWhy) {
  const bool ownerLeaves = GetParam();
  openAlicesCar();
  ask(*bob, "carSeatDriver");
  ask(*cid, "carSeatPassenger");
  ASSERT_TRUE(h.until([&] { return state(*bob) == kDriving && state(*cid) == kPassenger; }));
  driving::guiTouchesManager::instance(bob->device())->isGasPadelPressed = true;
  h.stepFor(60);
  driving::guiTouchesManager::instance(bob->device())->isGasPadelPressed = false;
  h.stepFor(10);
  const Vec3 seatAt = seat(*bob, "carSeatDriver")->transform().position();
  TarvexCharacter* oldBob = avatar(*bob);
  aliceActor = alice->rt().localActorId();

  if (ownerLeaves) rooms::zelvanNetworkManager::leaveRoomForLandingScene(alice->device(), true);
  else ASSERT_TRUE(alice->rt().destroyPlayerObjects(alice->rt().localPlayer()));
  ASSERT_TRUE(h.until([&] { return car(*bob) == nullptr && car(*cid) == nullptr; }));
  ASSERT_TRUE(h.until([&] { return bob->spawned() && cid->spawned() && avatar(*bob) && avatar(*bob) != oldBob; }));
  for (TownPhone* p : {bob, cid}) {
    SCOPED_TRACE(p->name);
    EXPECT_EQ(toast(*p), ownerLeaves ? text(*p).carOwnerLeftRoom : text(*p).carOwnerWentToCarShop);
    EXPECT_EQ(state(*p), kOnFoot);
    EXPECT_EQ(avatar(*p)->gameObject().parent(), p->town);
  }
  EXPECT_LT(glm::length(avatar(*bob)->transform().position() - seatAt), 1.0f) << "where his seat was";
  // Everyone sees Bob's one new avatar.
  ASSERT_TRUE(h.until([&] {
    int bobs = 0;
    for (auto* c : cid->device().world().findObjectsOfType<TarvexCharacter>())
      bobs += realtime::NetworkView::of(c->gameObject())->creatorActorId() == bob->rt().localActorId();
    return bobs == 1;
  }));
}

INSTANTIATE_TEST_SUITE_P(OwnerLeavesOrGoesShopping, CarGoneTest, ::testing::Bool());

// On a phone that does not own the car: the rider walks up to the passenger door of a car whose
// driver waits at the wheel (it must not creep away from the door) from the rear door's side,
// and stands where both doors' triggers reach. The seat it stands at is the one at whose door it
// stands, whatever trigger it touched last, and leaving the rear door's trigger does not take
// the passenger seat from it.
TEST_F(CarSeatsTest, ARiderAtThePassengerDoorOfAnotherPlayersCarStandsAtThatSeatAndRidesThere) {
  openAlicesCar();
  ask(*alice, "carSeatDriver");
  ASSERT_TRUE(h.until([&] { return state(*alice) == kDriving; }));
  // At the wheel with no pedal touched, her car stands where it is, on Bob's phone too.
  const Vec3 parked = car(*alice)->transform().position();
  h.stepFor(100);
  EXPECT_LT(glm::length(car(*alice)->transform().position() - parked), 0.1f) << "the car crept off";
  EXPECT_LT(glm::length(car(*bob)->transform().position() - parked), 0.1f);
  carSeatIdentifier* passenger = seat(*bob, "carSeatPassenger");
  carSeatIdentifier* rear = seat(*bob, "carSeatRearRight");
  ASSERT_FALSE(passenger->networkView()->isMine());
  ASSERT_TRUE(car(*bob)->getComponent<engine::Rigidbody>()->isKinematic()) << "Bob's copy of the car";
  const Vec3 door = passenger->positionOutside->transform().position();
  const Vec3 rearDoor = rear->positionOutside->transform().position();
  const Vec3 outward = glm::normalize(door - passenger->transform().position()) * Vec3{1, 0, 1};
  // Behind the door, then at it: in the rear door's trigger first, then in both.
  for (float along : {0.9f, 0.4f}) {
    avatar(*bob)->transform().setPosition(door + (rearDoor - door) * along - outward * 0.1f);
    h.stepFor(10);
  }
  EXPECT_EQ(avatar(*bob)->currentSeatGameobject.get(), &passenger->gameObject()) << "it stands at the passenger door";
  // It steps out of the rear door's trigger and is still at the passenger seat.
  avatar(*bob)->transform().setPosition(door - outward * 0.1f);
  h.stepFor(10);
  EXPECT_EQ(avatar(*bob)->currentSeatGameobject.get(), &passenger->gameObject());
  // Back where both reach: the seat bot taps get in there and Bob rides as Alice's passenger.
  avatar(*bob)->transform().setPosition(door + (rearDoor - door) * 0.4f - outward * 0.1f);
  engine::GameObject* bot = bob->device().world().createObject("Bot");
  bot->addComponent<characters::SeatBot>()->carOwner = "alice";
  ASSERT_TRUE(h.until([&] { return state(*bob) == kPassenger; }));
  EXPECT_EQ(avatar(*bob)->gameObject().parent(), passenger->seat.get());
  EXPECT_EQ(seat(*alice, "carSeatPassenger")->occuipant, bob->rt().localActorId());
  EXPECT_FALSE(seat(*alice, "carSeatRearRight")->occupied);
}

TEST_F(CarSeatsTest, APhoneThatShutsDownWithItsPlayerAtTheWheelTakesNoCarLossForPlay) {
  openAlicesCar();
  ask(*alice, "carSeatDriver");
  ASSERT_TRUE(h.until([&] { return state(*alice) == kDriving; }));
  // Bob rides along: his phone, which stays, does see the car go under him.
  ask(*bob, "carSeatPassenger");
  ASSERT_TRUE(h.until([&] { return state(*bob) == kPassenger; }));
  aliceActor = alice->rt().localActorId();
  engine::LogCapture& aliceLog = *alice->log;
  h.removeTownPhone(*alice);  // the device shuts down with the player seated
  for (const char* line : {"nothing puts the player back on foot", "the car is gone under the local player"})
    EXPECT_FALSE(aliceLog.contains(line)) << line;
  ASSERT_TRUE(h.until([&] { return state(*bob) == kOnFoot; }));
  EXPECT_TRUE(bob->log->contains("the car is gone under the local player"));
}

TEST_F(CarSeatsTest, ThePlayersOwnNameHidesWhileSeatedAndTheOthersStillSeeIt) {
  const int32_t aliceId = alice->rt().localActorId(), bobId = bob->rt().localActorId();
  openAlicesCar();
  h.stepFor(2);
  ASSERT_NE(name(*alice, aliceId), nullptr);
  EXPECT_TRUE(name(*alice, aliceId)->enabled()) << "on foot";
  ask(*alice, "carSeatDriver");
  ask(*bob, "carSeatPassenger");
  ASSERT_TRUE(h.until([&] { return state(*alice) == kDriving && state(*bob) == kPassenger; }));
  h.stepFor(2);
  EXPECT_FALSE(name(*alice, aliceId)->enabled()) << "at the wheel, on her own screen";
  EXPECT_FALSE(name(*bob, bobId)->enabled()) << "riding along, on his own screen";
  EXPECT_TRUE(name(*bob, aliceId)->enabled()) << "the driver's name on the passenger's screen";
  EXPECT_TRUE(name(*cid, aliceId)->enabled() && name(*cid, bobId)->enabled()) << "both names on a third screen";
  getOut(*alice, false);
  ASSERT_TRUE(h.until([&] { return state(*alice) == kOnFoot; }));
  h.stepFor(2);
  EXPECT_TRUE(name(*alice, aliceId)->enabled()) << "out of the car again";
}

// A name at head height over a seat stands about where the camera that follows the car has its
// eye, and so is drawn on the horizon far ahead of the car. While Alice drives with Bob riding
// along, her name on Bob's phone and on Cid's stands straight above her seat, just clear of the
// roof, and grows as a rider's does; out of the car it is over her head again.
TEST_F(CarSeatsTest, ASeatedDriversNameStaysJustAboveTheRoofOfTheCarOnTheOtherPhones) {
  const int32_t aliceId = alice->rt().localActorId();
  openAlicesCar();
  h.stepFor(2);
  const Vec3 onFoot = name(*cid, aliceId)->transform().localPosition();
  ask(*alice, "carSeatDriver");
  ask(*bob, "carSeatPassenger");
  ASSERT_TRUE(h.until([&] { return state(*alice) == kDriving && state(*bob) == kPassenger; }));
  const float roof = TarvexCharacter::roofHeightOf(*car(*bob));
  ASSERT_GT(roof, 1.5f) << "a pickup's cab";

  driving::guiTouchesManager::instance(alice->device())->isGasPadelPressed = true;
  float moved = 0;
  const Vec3 start = car(*bob)->transform().position();
  for (int frame = 0; frame < 90; ++frame) {
    h.stepFor(1);
    for (TownPhone* p : {bob, cid}) {
      engine::TextMesh* label = name(*p, aliceId);
      const engine::Transform& body = car(*p)->transform();
      const Vec3 at = body.inverseTransformPoint(label->transform().position());
      const Vec3 wheel = body.inverseTransformPoint(seat(*p, "carSeatDriver")->transform().position());
      const float lowerEdge = at.y - 0.5f * label->size().y * label->transform().localScale().y;
      ASSERT_LT(std::hypot(at.x - wheel.x, at.z - wheel.z), 0.3f) << p->name << " frame " << frame << ": over her seat";
      ASSERT_GT(lowerEdge, roof) << p->name << " frame " << frame << ": clear of the roof";
      ASSERT_LT(lowerEdge, roof + 0.3f) << p->name << " frame " << frame << ": just above it";
    }
    moved = glm::length(car(*bob)->transform().position() - start);
  }
  driving::guiTouchesManager::instance(alice->device())->isGasPadelPressed = false;
  EXPECT_GT(moved, 3.0f) << "the car drove on Bob's phone";
  auto* billboard = name(*cid, aliceId)->getComponent<screens::TarvexBillboard>();
  ASSERT_NE(billboard->CharacterControllerReferenceInEveryPlayer, nullptr);
  EXPECT_TRUE(billboard->CharacterControllerReferenceInEveryPlayer->drivingOrPassenger()) << "she rides, as her phone says";

  getOut(*alice, false);
  ASSERT_TRUE(h.until([&] { return state(*alice) == kOnFoot; }));
  ASSERT_TRUE(h.until([&] { return name(*cid, aliceId)->transform().localPosition() == onFoot; })) << "over her head again";
  EXPECT_FALSE(billboard->CharacterControllerReferenceInEveryPlayer->drivingOrPassenger());
}

}  // namespace
