#pragma once
// What every cipher here throws for input it cannot take: a key of the wrong size, a ciphertext
// that is not whole blocks, bad padding, malformed Base64. The message says which.
#include <stdexcept>

namespace platform {

class CryptoError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace platform
