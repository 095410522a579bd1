#pragma once
// ENet, started once per process before the first host of either end is made (a test process
// holds a server and several clients).
namespace realtime::protocol {

void initEnet();

}  // namespace realtime::protocol
