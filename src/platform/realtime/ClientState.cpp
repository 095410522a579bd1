/*
 * Turns connection states and disconnect causes into fixed text, used in the client's log lines
 * and by callers that compare a state by its name.
 */
#include "platform/realtime/ClientState.h"

namespace realtime {

// Callers compare these texts, so changing one changes behaviour and not just the log. Without a
// default case, a compiler that warns about unhandled enumerators points out a newly added state.
const char* clientStateName(ClientState state) {
  switch (state) {
    case ClientState::Uninitialized: return "Uninitialized";
    case ClientState::ConnectingToMaster: return "ConnectingToMaster";
    case ClientState::ConnectedToMaster: return "ConnectedToMaster";
    case ClientState::JoiningLobby: return "JoiningLobby";
    case ClientState::JoinedLobby: return "JoinedLobby";
    case ClientState::Joining: return "Joining";
    case ClientState::Joined: return "Joined";
    case ClientState::Leaving: return "Leaving";
    case ClientState::Disconnecting: return "Disconnecting";
    case ClientState::Disconnected: return "Disconnected";
  }
  // Reached by a value outside the enumerators, such as a cast integer; the caller still gets a
  // valid string and not null.
  return "Unknown";
}

const char* disconnectCauseName(DisconnectCause cause) {
  switch (cause) {
    case DisconnectCause::None: return "None";
    case DisconnectCause::ClientRequest: return "ClientRequest";
    case DisconnectCause::ServerShutdown: return "ServerShutdown";
    case DisconnectCause::RemovedByServer: return "RemovedByServer";
    case DisconnectCause::Timeout: return "Timeout";
    case DisconnectCause::TooManyUsers: return "TooManyUsers";
    case DisconnectCause::ProtocolVersion: return "ProtocolVersion";
    case DisconnectCause::AddressUnresolved: return "AddressUnresolved";
    case DisconnectCause::BackgroundTimeout: return "BackgroundTimeout";
    case DisconnectCause::SocketUnavailable: return "SocketUnavailable";
    case DisconnectCause::InvalidTicket: return "InvalidTicket";
  }
  return "Unknown";
}

}  // namespace realtime
