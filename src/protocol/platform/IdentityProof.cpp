/*
 * Builds the bytes that vouch for an identity, and signs or verifies them. Both operations go
 * through identityProofMessage, so a change to its layout invalidates signatures made over the old
 * one.
 */
#include "protocol/platform/IdentityProof.h"

#include "platform/crypto/Signature.h"

namespace protocol {

namespace {
void bigEndian(std::string& out, uint64_t value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}
// The length keeps neighbouring fields apart: without it, "ab" then "c" would give the same bytes
// as "a" then "bc".
void field(std::string& out, std::string_view bytes) {
  bigEndian(out, bytes.size(), 4);
  out.append(bytes);
}
}  // namespace

std::string identityProofMessage(const IdentityProof& proof) {
  std::string out = "brakora-identity-1";
  field(out, proof.playerId);
  field(out, proof.bundleId);
  field(out, proof.salt);
  bigEndian(out, static_cast<uint64_t>(proof.timeStamp), 8);
  return out;
}

std::string signIdentity(const IdentityProof& proof, const platform::SigningKey& key) {
  return key.sign(identityProofMessage(proof));
}

bool verifyIdentity(const IdentityProof& proof, std::string_view signature, const platform::VerifyingKey& key) {
  return key.verify(identityProofMessage(proof), signature);
}

}  // namespace protocol
