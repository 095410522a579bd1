#pragma once
// The templates a peer may have built on the other devices of its room: the ones content marks
// "networkInstantiable" (cars and the avatar). Anything else a peer names in an instantiate is
// refused before anyone hears of it, so no member can make the others build a town or a tool.
#include <set>
#include <string>

namespace roomserver {

const std::set<std::string>& contentNetworkTemplates();

}  // namespace roomserver
