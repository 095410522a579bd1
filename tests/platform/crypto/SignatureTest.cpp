#include "platform/crypto/Signature.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include "platform/crypto/CryptoError.h"

namespace {

// A P-256 key in PEM: a real key of another kind, which must not pass for an Ed25519 one.
std::pair<std::string, std::string> ecKeyPem() {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  auto pem = [key](bool privatePart) {
    BIO* bio = BIO_new(BIO_s_mem());
    if (privatePart) PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
    else PEM_write_bio_PUBKEY(bio, key);
    char* data = nullptr;
    const long n = BIO_get_mem_data(bio, &data);
    std::string text(data, static_cast<size_t>(n));
    BIO_free(bio);
    return text;
  };
  auto both = std::make_pair(pem(true), pem(false));
  EVP_PKEY_free(key);
  return both;
}

TEST(SignatureTest, OnlyThePublicHalfOfTheSigningKeyAcceptsAndOnlyTheSignedMessage) {
  const auto key = platform::SigningKey::generate();
  // The keys travel as PEM files: read back, they sign and check the same.
  const auto reread = platform::SigningKey::fromPem(key.privatePem());
  const auto publicKey = platform::VerifyingKey::fromPem(key.publicPem());
  const std::string signature = reread.sign("order 17");
  EXPECT_EQ(signature.size(), platform::SigningKey::kSignatureBytes);
  EXPECT_TRUE(publicKey.verify("order 17", signature));
  EXPECT_TRUE(publicKey.verify("order 17", key.sign("order 17")));

  std::string flipped = signature;
  flipped[10] = static_cast<char>(flipped[10] ^ 1);
  const auto other = platform::VerifyingKey::fromPem(platform::SigningKey::generate().publicPem());
  const struct {
    const char* what;
    const platform::VerifyingKey& key;
    std::string message, signature;
  } refused[] = {
      {"another message", publicKey, "order 18", signature},
      {"a changed signature", publicKey, "order 17", flipped},
      {"a short signature", publicKey, "order 17", signature.substr(0, 63)},
      {"no signature", publicKey, "order 17", ""},
      {"another key", other, "order 17", signature},
  };
  for (const auto& c : refused) EXPECT_FALSE(c.key.verify(c.message, c.signature)) << c.what;
}

TEST(SignatureTest, TextThatHoldsNoEd25519KeyIsRefused) {
  const auto [ecPrivate, ecPublic] = ecKeyPem();
  const auto ed = platform::SigningKey::generate();
  for (const std::string& pem : {std::string(), std::string("not a key"), ecPrivate, ed.publicPem()})
    EXPECT_THROW(platform::SigningKey::fromPem(pem), platform::CryptoError);
  for (const std::string& pem : {std::string(), std::string("not a key"), ecPublic})
    EXPECT_THROW(platform::VerifyingKey::fromPem(pem), platform::CryptoError);
  try {
    platform::VerifyingKey::fromPemFile("/nonexistent/store.pub");
    ADD_FAILURE() << "a missing file reads";
  } catch (const platform::CryptoError& e) {
    EXPECT_NE(std::string(e.what()).find("/nonexistent/store.pub"), std::string::npos) << e.what();
  }
}

}  // namespace
