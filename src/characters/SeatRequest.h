#pragma once
// The wait for the car owner's answer to a seat request (getting in or out): while `trying`, the
// frames count `timer` down from `timeout` seconds.

namespace characters {

// Restarts the wait, or ends it (reset): trying = not reset, the timer full again.
inline void switchSeatRequestTimer(bool reset, bool& trying, float& timer, float timeout) {
  trying = !reset;
  timer = timeout;
}

// One frame of the wait; true once, in the frame the answer is overdue (the wait then ends).
inline bool seatRequestOverdue(bool& trying, float& timer, float timeout, float frameSeconds) {
  if (!trying) return false;
  timer -= frameSeconds;
  if (timer >= 0) return false;
  switchSeatRequestTimer(true, trying, timer, timeout);
  return true;
}

}  // namespace characters
