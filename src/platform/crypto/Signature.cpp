/*
 * Creates, loads, writes and uses Ed25519 keys through OpenSSL's EVP interface. Both key classes
 * share ownership of an EVP_PKEY, so copying a key object copies a reference and not the key
 * material. PEM text passes through one parser that accepts only Ed25519 keys, so signing and
 * verifying need not check the type. Loading and signing report failure by CryptoError, whereas
 * verify answers false.
 */
#include "platform/crypto/Signature.h"

#include <fstream>
#include <sstream>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include "platform/crypto/CryptoError.h"

namespace platform {

namespace {

// Takes over the caller's reference, so the caller must not free the key afterwards.
std::shared_ptr<EVP_PKEY> own(EVP_PKEY* key) { return std::shared_ptr<EVP_PKEY>(key, EVP_PKEY_free); }

// An empty file yields an empty string, which the PEM parser then refuses as holding no key.
std::string readPem(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw CryptoError("cannot read the key file " + file.string());
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Reads one PEM block with `read` (private or public); null when there is none.
template <class Read>
std::shared_ptr<EVP_PKEY> parsePem(std::string_view pem, Read read) {
  // The BIO reads pem in place without copying it, so the text must stay alive until the BIO is
  // freed at the end of this function.
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), BIO_free);
  if (!bio) throw CryptoError("out of memory reading a key");
  EVP_PKEY* key = read(bio.get());
  // A readable key of another type, such as RSA, is treated like no key at all. EVP_PKEY_free
  // accepts null, so both cases share this branch.
  if (!key || EVP_PKEY_id(key) != EVP_PKEY_ED25519) {
    EVP_PKEY_free(key);
    return nullptr;
  }
  return own(key);
}

std::string writePem(EVP_PKEY* key, bool privatePart) {
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
  // The null cipher and passphrase arguments write the private key as unencrypted PEM.
  const int ok = privatePart ? PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr)
                             : PEM_write_bio_PUBKEY(bio.get(), key);
  if (ok != 1) throw CryptoError("cannot write a key as PEM");
  char* data = nullptr;
  // data points into the BIO's own buffer, so the bytes are copied into the string before the BIO
  // goes.
  const long length = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, static_cast<size_t>(length));
}

}  // namespace

SigningKey SigningKey::generate() {
  EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
  if (!key) throw CryptoError("Ed25519 key generation failed");
  return SigningKey(own(key));
}

SigningKey SigningKey::fromPem(std::string_view pem) {
  auto key = parsePem(pem, [](BIO* b) { return PEM_read_bio_PrivateKey(b, nullptr, nullptr, nullptr); });
  if (!key) throw CryptoError("not an Ed25519 private key");
  return SigningKey(std::move(key));
}

SigningKey SigningKey::fromPemFile(const std::filesystem::path& file) {
  // Kept outside the try because its error already names the file; inside, the path would appear
  // twice in the message.
  const std::string pem = readPem(file);
  try {
    return fromPem(pem);
  } catch (const CryptoError& e) {
    throw CryptoError(file.string() + ": " + e.what());
  }
}

std::string SigningKey::sign(std::string_view message) const {
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  std::string signature(kSignatureBytes, '\0');
  size_t length = signature.size();
  // Ed25519 does its own hashing, so no digest is named and the whole message goes in with a
  // single call.
  if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key_.get()) != 1 ||
      EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(signature.data()), &length,
                     reinterpret_cast<const unsigned char*>(message.data()), message.size()) != 1)
    throw CryptoError("Ed25519 signing failed");
  signature.resize(length);
  return signature;
}

std::string SigningKey::privatePem() const { return writePem(key_.get(), true); }
// The private key object contains the public half too, so no second key is needed.
std::string SigningKey::publicPem() const { return writePem(key_.get(), false); }

VerifyingKey VerifyingKey::fromPem(std::string_view pem) {
  auto key = parsePem(pem, [](BIO* b) { return PEM_read_bio_PUBKEY(b, nullptr, nullptr, nullptr); });
  if (!key) throw CryptoError("not an Ed25519 public key");
  return VerifyingKey(std::move(key));
}

VerifyingKey VerifyingKey::fromPemFile(const std::filesystem::path& file) {
  const std::string pem = readPem(file);
  try {
    return fromPem(pem);
  } catch (const CryptoError& e) {
    throw CryptoError(file.string() + ": " + e.what());
  }
}

bool VerifyingKey::verify(std::string_view message, std::string_view signature) const {
  if (signature.size() != SigningKey::kSignatureBytes) return false;
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key_.get()) != 1) return false;
  // Only 1 means a valid signature; 0 and negative error codes both become false.
  return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                          reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
}

}  // namespace platform
