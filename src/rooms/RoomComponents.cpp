/*
 * Puts the town's room components into the engine's table of component types with one call, so
 * that content descriptions can name them.
 */
#include "rooms/RoomComponents.h"

#include "engine/core/Scene.h"
#include "rooms/ChatManager.h"
#include "rooms/IgnoreCollider.h"
#include "rooms/KickedPlayerHandler.h"
#include "rooms/PlayerMapManager.h"
#include "rooms/RealtimeConnectionManager.h"
#include "rooms/SubmitInputField.h"
#include "rooms/ZelvanNetworkObjectInteraction.h"
#include "rooms/ZelvanPlayerList.h"
#include "rooms/changeGOnameToMatchPlayerName.h"
#include "rooms/playerCharacterSetUp.h"
#include "rooms/zelvanNetworkManager.h"
#include "screens/TarvexBillboard.h"

namespace rooms {

// Each add takes the class itself as its template argument, which is why every component's header
// is included above. A room component that content should be able to name gets its own line here;
// TarvexBillboard comes from the screens namespace but is registered with the rest.
void registerRoomComponents() {
  engine::ComponentTypes::add<zelvanNetworkManager>();
  engine::ComponentTypes::add<playerCharacterSetUp>();
  engine::ComponentTypes::add<changeGOnameToMatchPlayerName>();
  engine::ComponentTypes::add<ZelvanNetworkObjectInteraction>();
  engine::ComponentTypes::add<IgnoreCollider>();
  engine::ComponentTypes::add<RealtimeConnectionManager>();
  engine::ComponentTypes::add<ChatManager>();
  engine::ComponentTypes::add<SubmitInputField>();
  engine::ComponentTypes::add<ZelvanPlayerList>();
  engine::ComponentTypes::add<KickedPlayerHandler>();
  engine::ComponentTypes::add<PlayerMapManager>();
  engine::ComponentTypes::add<screens::TarvexBillboard>();  // the name over every avatar
}

}  // namespace rooms
