#pragma once
// `brakora-account admin ...`: the operator's switches, written straight into the database that
// the servers read (a running server answers with them at once).
//   ban NAME | unban NAME | player NAME
//   maintenance on|off | kick on|off | min-version android|ios VERSION | room-size N | show
//   credit NAME coins|rubies N [WHY] | credits [NAME]
#include <ostream>
#include <string>
#include <vector>

#include "servers/account/Storage.h"

namespace accountserver {

// Runs one admin command; answers the exit code and writes what it did (or why not) to `out`.
int runAdminCommand(Storage& storage, const std::vector<std::string>& words, std::ostream& out);

// The command words and what they take, for the help text.
const char* adminUsage();

}  // namespace accountserver
