#pragma once
// The client's detailed connection state (its name is what the game compares, "JoinedLobby"...)
// and why a connection ended.
#include <string>

namespace realtime {

enum class ClientState {
  Uninitialized,       ///< never connected
  ConnectingToMaster,  ///< the connection and its hello are under way
  ConnectedToMaster,   ///< connected, in no lobby and no room: ready for requests
  JoiningLobby,
  JoinedLobby,         ///< watching a lobby's room list
  Joining,             ///< a join or create request is under way
  Joined,              ///< in a room
  Leaving,             ///< leaving the room
  Disconnecting,
  Disconnected,
};

const char* clientStateName(ClientState state);

enum class DisconnectCause {
  None,
  ClientRequest,      ///< disconnect() was called
  ServerShutdown,     ///< the server stopped
  RemovedByServer,    ///< the server dropped this client (too many bad messages)
  Timeout,            ///< the other end stopped answering (or never answered)
  TooManyUsers,       ///< the server holds as many players as it takes
  ProtocolVersion,    ///< the server speaks another protocol version
  AddressUnresolved,  ///< the server's host name could not be resolved
  BackgroundTimeout,  ///< the application stayed in the background longer than allowed
  SocketUnavailable,  ///< no local UDP socket (or connection on it) could be opened
  InvalidTicket,      ///< the service took no identity ticket from this client (none, expired, forged)
};

const char* disconnectCauseName(DisconnectCause cause);

}  // namespace realtime
