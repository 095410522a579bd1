#pragma once
// What a phone platform signs to vouch that a player is signed in to it: the player's id on the
// platform, the application, the moment and a random salt. The game sends it to brakora-account's
// validation endpoint, which checks the signature with the platform's public key, the moment
// against a time window, and that it has not seen the same proof before.
//
// The signed bytes: "brakora-identity-1", then the player id, the bundle id and the salt each
// after its length (4 bytes, big endian), and the time stamp as 8 bytes big endian; so no two
// different proofs sign the same bytes.
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {
class SigningKey;
class VerifyingKey;
}  // namespace platform

namespace protocol {

// Where the desktop platform says its key is: brakora-account checks with the public key of its
// configuration and fetches nothing.
inline constexpr const char* kDesktopIdentityKeyUrl = "desktop:ed25519";

struct IdentityProof {
  std::string playerId;
  std::string bundleId;
  int64_t timeStamp = 0;  ///< ms since 1970
  std::string salt;       ///< bytes
};

std::string identityProofMessage(const IdentityProof& proof);
std::string signIdentity(const IdentityProof& proof, const platform::SigningKey& key);
bool verifyIdentity(const IdentityProof& proof, std::string_view signature, const platform::VerifyingKey& key);

}  // namespace protocol
