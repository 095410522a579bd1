#pragma once
// Ed25519 signatures on OpenSSL. Whoever vouches for something (a store for a purchase, a phone
// platform for a player's identity) signs with its private key; whoever checks holds only the
// public key, so it can check a signature but never make one. Keys are PEM files (PKCS#8 for the
// private key, SubjectPublicKeyInfo for the public one).
//
//   auto key = platform::SigningKey::fromPemFile("var/keys/store.key");
//   std::string signature = key.sign(message);                  // 64 bytes
//   platform::VerifyingKey::fromPemFile("var/keys/store.pub").verify(message, signature);
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

struct evp_pkey_st;

namespace platform {

class SigningKey {
 public:
  static constexpr size_t kSignatureBytes = 64;

  // A fresh random key.
  static SigningKey generate();
  // Throws CryptoError naming the file when it cannot be read or holds no Ed25519 private key.
  static SigningKey fromPemFile(const std::filesystem::path& file);
  static SigningKey fromPem(std::string_view pem);

  std::string sign(std::string_view message) const;
  std::string privatePem() const;
  std::string publicPem() const;

 private:
  explicit SigningKey(std::shared_ptr<evp_pkey_st> key) : key_(std::move(key)) {}
  std::shared_ptr<evp_pkey_st> key_;
};

class VerifyingKey {
 public:
  // Throws CryptoError naming the file when it cannot be read or holds no Ed25519 public key.
  static VerifyingKey fromPemFile(const std::filesystem::path& file);
  static VerifyingKey fromPem(std::string_view pem);

  // False for a signature of another key, of another message, or of the wrong length.
  bool verify(std::string_view message, std::string_view signature) const;

 private:
  explicit VerifyingKey(std::shared_ptr<evp_pkey_st> key) : key_(std::move(key)) {}
  std::shared_ptr<evp_pkey_st> key_;
};

}  // namespace platform
