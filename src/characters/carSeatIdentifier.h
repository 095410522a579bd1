#pragma once
// One seat of a car, on each seat object of the car templates (content/templates/CarSeats.json),
// beside the seat's own network view. The seats belong to the car's creator (the car owner),
// whose device alone decides who sits where: any player asks by a remote call on the seat's
// view, the owner's device answers that player alone (occupied, locked, or granted). A driver
// granted a seat by another player's car gets the car's view along with the answer: the owner's
// device allows the takeover at the room service first, on the same ordered channel.
//
// Every seat also watches its trigger for the local avatar (it stands at this seat), and checks
// each physics step on the owner's device that its occupant is still in the room. When the seat
// goes with its car while the local player sits in it, the player is put back on foot where the
// seat was (characters::AvatarRespawn), with a toast saying why.
//
// Content: { "type": "carSeatIdentifier", "driverSeat": true } or "passangerSeat": true; the
// anchor "seat" and the "positionOutside" are child paths ("SeatAnchor", "PositionOutside").
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "platform/realtime/NetworkView.h"
#include "protocol/realtime/Value.h"

namespace engine {
class GameObject;
}
namespace driving {
class Car_Move;
}

namespace characters {

class TarvexCharacter;

class carSeatIdentifier : public engine::Component {
  ENGINE_COMPONENT(carSeatIdentifier)
 public:
  static constexpr const char* kRequestSeat = "requestSettingInThisSeatRpc";
  static constexpr const char* kSeatAnswer = "settingInThisSeatResponse";
  static constexpr const char* kRequestGetOut = "requestGettingOutOfThisSeatRpc";
  static constexpr const char* kGetOutAnswer = "gettingOutOfThisSeatResponse";

  bool driverSeat = false, passangerSeat = false;
  bool occupied = false;          ///< somebody sits here (the car owner's device)
  bool isThisSeatLocked = false;  ///< only the car owner may sit (the car owner's device)
  int32_t occuipant = 0;          ///< actor id of who sits here (the car owner's device); 0 nobody
  engine::Ref<driving::Car_Move> carMoveComponent;
  engine::Ref<engine::GameObject> seat;             ///< the anchor a seated avatar hangs on
  engine::Ref<engine::GameObject> positionOutside;  ///< where an avatar stands when it gets out
  std::string playerUsernameCurrentlySitting;       ///< not used
  std::vector<engine::Ref<carSeatIdentifier>> allSeatsInThisCar;  ///< this one included
  bool loopBackRequestdone = false;  ///< a passenger request here already went through the driver seat
  bool iAmloopingBack = false;       ///< driver seat: a passenger request routed through it is under way
  engine::Ref<engine::GameObject> carSeatWeTryingToSitIn;  ///< driver seat: the seat that request came from
  int32_t playerCurrentlySettingInThisSeat = 0;  ///< the local player's actor id while it sits here
  bool playerexist = false;

  realtime::NetworkView* networkView() const { return view_.get(); }
  int32_t viewId() const;
  engine::GameObject* car() const;  ///< the seat object's parent's parent
  realtime::NetworkView* carView() const;  ///< the car's own network view (not the seat's)
  bool onCarOwnersDevice() const;

  // Asks the car owner's device for this seat; a passenger seat first goes through the driver
  // seat (a free, open driver seat seats the asker at the wheel).
  void requestSettingInThisSeat();
  void requestGettingOutOfThisSeat(bool lockThisSeat);

  void configure(const nlohmann::json& settings) override;
  void awake() override;
  void start() override;
  void fixedUpdate() override;
  void onTriggerEnter(engine::Collider& other) override;
  void onTriggerExit(engine::Collider& other) override;
  // An avatar that was already inside when it became the local one (spawned at the door), or
  // that got out inside the trigger, stands at this seat too.
  void onTriggerStay(engine::Collider& other) override;
  void onDestroy() override;

 private:
  // Sends a call to one player; the sender's identity comes with it.
  bool send(const char* name, int32_t actor, std::vector<realtime::protocol::Value> args);
  void requestSettingInThisSeatRpc(const realtime::RpcCall& call);
  void settingInThisSeatResponse(const realtime::RpcCall& call);
  void requestGettingOutOfThisSeatRpc(const realtime::RpcCall& call);
  void gettingOutOfThisSeatResponse(const realtime::RpcCall& call);
  bool fromCarOwner(const realtime::RpcCall& call, const char* name) const;
  bool isLocalAvatar(engine::Collider& other) const;
  void standAt(TarvexCharacter& avatar);  ///< the avatar's references to this seat
  // Whether the on-foot avatar should stand at this seat rather than the one it stands at: it
  // stands at none, or this seat's door is the nearer.
  bool nearerThanCurrent(const TarvexCharacter& avatar) const;

  engine::Ref<realtime::NetworkView> view_;
  std::string seatPath_ = "SeatAnchor", outsidePath_ = "PositionOutside";
};

}  // namespace characters
