#pragma once
// A text that is not the record it should be (not JSON, not an object, a field of the wrong
// type), or bytes that are not a frame. The message names the field or the fault.
#include <stdexcept>

namespace account {

class ProtocolError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace account
