/*
 * Plays a player getting into a car, as a state machine that update advances once per frame. Each
 * phase either waits or calls enter for the next one: walk to the door, step into the seat's
 * trigger, tap get in, read the answer from the avatar's STATE. A passenger ends in Riding. A
 * driver may first pass through GetOut and Unlock and sit down again, then waits in Seated until
 * letDrive enables the driving bot. The avatar and seat are looked up anew each frame, and losing
 * either ends in GaveUp.
 */
#include "characters/SeatBot.h"

#include <spdlog/spdlog.h>

#include "characters/TarvexCharacter.h"
#include "characters/carSeatIdentifier.h"
#include "characters/characterCarRide.h"
#include "characters/characterPassengerGUI.h"
#include "driving/Car_Move.h"
#include "driving/DriveBot.h"
#include "driving/TownFlags.h"
#include "engine/core/Device.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/gui/GuiSystem.h"
#include "platform/realtime/NetworkView.h"
#include "strings/zelvan_strings.h"

namespace characters {

void SeatBot::start() {
  // The bot that drives waits until the car is ready to go.
  if (engine::Component* drive = thenDrive.get()) drive->setEnabled(false);
}

void SeatBot::onDisable() { stick_.release(); }

// Restarting phaseTime_ here makes the delays and the timeout count from the start of the current
// phase, also when a phase is entered again.
void SeatBot::enter(Phase p) {
  phase_ = p;
  phaseTime_ = 0;
}

// Null when the car is gone, has no seat object of that name, or that object has no
// carSeatIdentifier. update relies on this to wait for a usable car and later to notice its loss.
carSeatIdentifier* SeatBot::targetSeat() const {
  engine::GameObject* car = car_.get();
  engine::GameObject* seat = car ? car->findInDescendants(carOwner.empty() ? "carSeatDriver" : "carSeatPassenger") : nullptr;
  return seat ? seat->getComponent<carSeatIdentifier>() : nullptr;
}

// False for a missing button or a tap that did not take; callers then stay in their phase and try
// again next frame.
bool SeatBot::tap(engine::GameObject* button) {
  return button && engine::GuiSystem::of(device()).tapControl(engine::GuiSystem::pathOf(*button));
}

void SeatBot::letDrive(const char* why) {
  log().info("Seat bot: {}; driving off", why);
  if (engine::Component* drive = thenDrive.get()) drive->setEnabled(true);
  enter(Phase::Seated);
}

void SeatBot::update() {
  const float dt = device().time().deltaTime();
  phaseTime_ += dt;
  TarvexCharacter* avatar = TarvexCharacter::forLocalPlayer(device());
  // Final: no phase leads out of GaveUp.
  if (phase_ == Phase::GaveUp) return;
  // Handled before the timeout check, so waiting for the spawn and the car has no time limit.
  if (phase_ == Phase::WaitingForCar) {
    if (!avatar || !driving::playerSpwaned(device())) return;
    if (carOwner.empty()) {
      if (driving::Car_Move* own = driving::DriveBot::findOwnCar(world())) car_ = &own->gameObject();
    } else {
      for (driving::Car_Move* c : world().findObjectsOfType<driving::Car_Move>()) {
        const realtime::NetworkView* view = realtime::NetworkView::of(c->gameObject());
        const realtime::Player* creator = view ? view->creator() : nullptr;
        if (creator && creator->nickname == carOwner) car_ = &c->gameObject();
      }
    }
    // A car whose seat cannot be found yet keeps the bot waiting here.
    if (!targetSeat()) return;
    log().info("Seat bot: walking to the {} door of {}", carOwner.empty() ? "driver's" : "passenger's",
               carOwner.empty() ? "the player's own car" : carOwner + "'s car");
    enter(Phase::ToTheDoor);
    return;
  }
  carSeatIdentifier* seat = targetSeat();
  if (!avatar || !seat) {
    stick_.release();
    log().warn("Seat bot: the {} is gone; stopped", avatar ? "car" : "avatar");
    enter(Phase::GaveUp);
    return;
  }
  // Seated and Riding are exempt: passengerWait has its own limit, and a ride may last longer than
  // phaseTimeout.
  if (phaseTime_ > phaseTimeout && phase_ != Phase::Seated && phase_ != Phase::Riding) {
    stick_.release();
    log().warn("Seat bot: gave up after {:.0f} s", phaseTime_);
    enter(Phase::GaveUp);
    return;
  }
  const engine::Vec3 here = avatar->transform().position();
  characterCarRide* ride = characterCarRide::instance(device());
  characterPassengerGUI* exit = characterPassengerGUI::instance(device());
  switch (phase_) {
    case Phase::ToTheDoor:
      if (stick_.head(*avatar, seat->positionOutside->transform().position(), false, 0.6f)) {
        log().info("Seat bot: at the door ({:.1f}, {:.1f})", here.x, here.z);
        enter(Phase::IntoTheSeat);
      }
      break;
    case Phase::IntoTheSeat:
      // A step towards the seat until the avatar stands in its trigger.
      if (avatar->currentSeatGameobject.get() == &seat->gameObject()) {
        stick_.release();
        enter(Phase::TapGetIn);
      } else if (stick_.head(*avatar, seat->transform().position(), false, 0.3f)) {
        // At the seat but not yet registered in its trigger: the phase stays, so the check repeats
        // until phaseTimeout.
        stick_.release();
      }
      break;
    case Phase::TapGetIn:
      // The button takes touches once its panel has faded in.
      if (tap(ride ? ride->getInButton.get() : nullptr)) {
        // Counts only taps that took; being seated sets it back to 0.
        ++attempts_;
        log().info("Seat bot: tapped get in at {}", seat->gameObject().name());
        enter(Phase::Answer);
      }
      break;
    case Phase::Answer: {
      const uint8_t state = avatar->STATE;
      if (state == TarvexCharacter::CHARACTER_DRIVING_STATE || state == TarvexCharacter::CHARACTER_PASSENGER_STATE) {
        log().info("Seat bot: seated as the {} of {}", state == TarvexCharacter::CHARACTER_DRIVING_STATE ? "driver" : "passenger",
                   car_->name());
        attempts_ = 0;
        // For the own car with leaveOpen, the first seating goes to GetOut; the second finds
        // opened_ set and stays at the wheel.
        if (!carOwner.empty()) enter(Phase::Riding);
        else if (leaveOpen && !opened_) enter(Phase::GetOut);
        else {
          log().info("Seat bot: at the wheel; waiting up to {:g} s for a passenger", passengerWait);
          enter(Phase::Seated);
        }
      } else if (state == TarvexCharacter::CHARACTER_ON_FOOT_STATE && phaseTime_ > 2) {
        // Still on foot after 2 s counts as a refusal. Refusals one to four ask again, the fifth
        // gives up.
        if (attempts_ >= kAttempts) {
          log().warn("Seat bot: refused {} times; stopped", attempts_);
          enter(Phase::GaveUp);
        } else {
          log().info("Seat bot: not seated; asking again");
          // Still inside a seat's trigger, it can tap at once; otherwise it has to step in again.
          enter(avatar->currentSeatGameobject ? Phase::TapGetIn : Phase::IntoTheSeat);
        }
      }
      break;
    }
    case Phase::GetOut:
      if (phaseTime_ > 1 && tap(exit ? exit->exitButtonDriver.get() : nullptr)) {
        log().info("Seat bot: tapped the exit button");
        enter(Phase::Unlock);
        // With -1 the test phaseTime_ > sinceAnswer_ + 1 holds as soon as Unlock has run for more
        // than 0 s. After a tap at 2.5 s, the next comes only after 3.5 s.
        sinceAnswer_ = -1;
      }
      break;
    case Phase::Unlock:
      // Being on foot is not enough: the avatar must also be detached from the seat object before
      // the bot turns back to the seat.
      if (avatar->STATE == TarvexCharacter::CHARACTER_ON_FOOT_STATE && avatar->gameObject().parent() != seat->seat.get()) {
        opened_ = true;
        log().info("Seat bot: out at ({:.1f}, {:.1f}); the car is left open; getting back in", here.x, here.z);
        enter(Phase::IntoTheSeat);
      } else if (avatar->STATE == TarvexCharacter::CHARACTER_DRIVING_STATE && phaseTime_ > sinceAnswer_ + 1 &&
                 engine::GuiSystem::of(device()).tapControl(strings::zelvan_strings::of(device()).noString)) {
        sinceAnswer_ = phaseTime_;
        log().info("Seat bot: answered no to the lock question");
      }
      break;
    case Phase::Seated: {
      engine::Component* drive = thenDrive.get();
      // The dashboard's pedals take touches once they have faded in.
      if (!drive || drive->enabled() || phaseTime_ < 1) break;
      bool passenger = false;
      // Looks at the car's other seats only, since the bot's own seat would otherwise count as a
      // passenger.
      for (const auto& s : seat->allSeatsInThisCar)
        if (const carSeatIdentifier* other = s.get(); other && other != seat) passenger |= other->occupied;
      if (passenger) letDrive("a passenger is in");
      else if (phaseTime_ > passengerWait) letDrive("nobody came");
      break;
    }
    case Phase::Riding:
      sinceLog_ += dt;
      if (sinceLog_ >= logEvery) {
        sinceLog_ = 0;
        const engine::Vec3 at = car_->transform().position();
        log().info("riding: car at {:.1f},{:.1f}", at.x, at.z);
      }
      // Either seated state counts as riding; leaving both ends the bot.
      if (avatar->STATE != TarvexCharacter::CHARACTER_PASSENGER_STATE &&
          avatar->STATE != TarvexCharacter::CHARACTER_DRIVING_STATE) {
        log().warn("Seat bot: no longer seated");
        enter(Phase::GaveUp);
      }
      break;
    default:
      break;
  }
}

}  // namespace characters
