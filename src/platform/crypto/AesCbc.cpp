/*
 * Binds the shared block cipher to AES-256 in CBC mode.
 */
#include "platform/crypto/AesCbc.h"

namespace platform {

AesCbc::AesCbc(std::span<const uint8_t> key, std::span<const uint8_t> iv) : cipher_("AES-256-CBC", key, iv) {}

}  // namespace platform
