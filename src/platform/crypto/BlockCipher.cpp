/*
 * Encrypts and decrypts whole byte strings with an OpenSSL cipher fetched by name. The constructor
 * fills a State with algorithm, key and IV, which stays constant afterwards. Each encrypt or
 * decrypt call builds its own context from that State, so no chaining carries over from one
 * message to the next. OpenSSL failures come out as CryptoError.
 */
#include "platform/crypto/BlockCipher.h"

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>

#include <string>
#include <vector>

#include "platform/crypto/CryptoError.h"

namespace platform {

namespace {
// Lets a unique_ptr free the context on every way out, the throws included.
struct CtxFree {
  void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using Ctx = std::unique_ptr<EVP_CIPHER_CTX, CtxFree>;

// Returns the earliest queued OpenSSL error and empties the rest of the thread's queue, so a later
// failure does not report a stale reason.
std::string opensslReason() {
  unsigned long e = ERR_get_error();
  ERR_clear_error();
  if (e == 0) return "unknown error";
  char buf[256];
  ERR_error_string_n(e, buf, sizeof buf);
  return buf;
}
}  // namespace

struct BlockCipher::State {
  EVP_CIPHER* cipher = nullptr;
  std::vector<uint8_t> key, iv;
  std::string name;
  // Also runs when the constructor throws halfway, so the vectors may be empty and cipher may be
  // null, which EVP_CIPHER_free ignores.
  ~State() {
    if (!key.empty()) OPENSSL_cleanse(key.data(), key.size());
    if (!iv.empty()) OPENSSL_cleanse(iv.data(), iv.size());
    EVP_CIPHER_free(cipher);
  }
};

BlockCipher::BlockCipher(const char* algorithm, std::span<const uint8_t> key, std::span<const uint8_t> iv) {
  auto s = std::make_shared<State>();
  s->name = algorithm;
  s->cipher = EVP_CIPHER_fetch(nullptr, algorithm, nullptr);
  if (!s->cipher) throw CryptoError(std::string("cipher not available: ") + algorithm + " (" + opensslReason() + ")");
  const size_t keyLen = static_cast<size_t>(EVP_CIPHER_get_key_length(s->cipher));
  const size_t ivLen = static_cast<size_t>(EVP_CIPHER_get_iv_length(s->cipher));
  // The init calls take bare pointers and read as many bytes as the algorithm needs, so both
  // lengths must be checked here.
  if (key.size() != keyLen)
    throw CryptoError(s->name + " needs a " + std::to_string(keyLen) + "-byte key, got " + std::to_string(key.size()));
  // A mode without an IV, such as ECB, reports length 0, so only an empty iv passes.
  if (iv.size() != ivLen)
    throw CryptoError(s->name + " needs a " + std::to_string(ivLen) + "-byte IV, got " + std::to_string(iv.size()));
  s->key.assign(key.begin(), key.end());
  s->iv.assign(iv.begin(), iv.end());
  // Published last, because state_ points to a const State that can no longer be filled in.
  state_ = std::move(s);
}

size_t BlockCipher::blockSize() const { return static_cast<size_t>(EVP_CIPHER_get_block_size(state_->cipher)); }

size_t BlockCipher::cipherSize(size_t plainSize) const {
  const size_t b = blockSize();
  // A text that already fills its blocks gets a whole extra one: with b = 16, 15 bytes give 16 and
  // 16 bytes give 32.
  return (plainSize / b + 1) * b;
}

std::string BlockCipher::encrypt(std::string_view plain) const {
  Ctx ctx(EVP_CIPHER_CTX_new());
  if (!ctx || EVP_EncryptInit_ex2(ctx.get(), state_->cipher, state_->key.data(),
                                  state_->iv.empty() ? nullptr : state_->iv.data(), nullptr) != 1)
    throw CryptoError(state_->name + ": cannot start encryption (" + opensslReason() + ")");
  std::string out(cipherSize(plain.size()), '\0');
  // n1 counts the whole blocks from the update, and the final call appends the padded block after
  // them. For 20 bytes and 16-byte blocks that is 16 + 16 = 32.
  int n1 = 0, n2 = 0;
  auto* o = reinterpret_cast<unsigned char*>(out.data());
  if (EVP_EncryptUpdate(ctx.get(), o, &n1, reinterpret_cast<const unsigned char*>(plain.data()),
                        static_cast<int>(plain.size())) != 1 ||
      EVP_EncryptFinal_ex(ctx.get(), o + n1, &n2) != 1)
    throw CryptoError(state_->name + ": encryption failed (" + opensslReason() + ")");
  out.resize(static_cast<size_t>(n1 + n2));
  return out;
}

std::string BlockCipher::decrypt(std::string_view cipher) const {
  const size_t b = blockSize();
  // Padding makes even an empty text one block long, so encrypt never produces an empty
  // ciphertext.
  if (cipher.empty() || cipher.size() % b != 0)
    throw CryptoError(state_->name + ": ciphertext of " + std::to_string(cipher.size()) +
                      " bytes is not a whole number of " + std::to_string(b) + "-byte blocks");
  Ctx ctx(EVP_CIPHER_CTX_new());
  if (!ctx || EVP_DecryptInit_ex2(ctx.get(), state_->cipher, state_->key.data(),
                                  state_->iv.empty() ? nullptr : state_->iv.data(), nullptr) != 1)
    throw CryptoError(state_->name + ": cannot start decryption (" + opensslReason() + ")");
  std::string out(cipher.size(), '\0');
  int n1 = 0, n2 = 0;
  auto* o = reinterpret_cast<unsigned char*>(out.data());
  if (EVP_DecryptUpdate(ctx.get(), o, &n1, reinterpret_cast<const unsigned char*>(cipher.data()),
                        static_cast<int>(cipher.size())) != 1)
    throw CryptoError(state_->name + ": decryption failed (" + opensslReason() + ")");
  // The update holds back the last block because it carries the padding; this call checks and
  // strips it. One 16-byte block holding 5 bytes of text gives n1 = 0 and n2 = 5.
  if (EVP_DecryptFinal_ex(ctx.get(), o + n1, &n2) != 1) {
    ERR_clear_error();
    throw CryptoError(state_->name + ": bad padding (wrong key or damaged ciphertext)");
  }
  out.resize(static_cast<size_t>(n1 + n2));
  return out;
}

}  // namespace platform
