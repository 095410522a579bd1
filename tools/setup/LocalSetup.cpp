/*
 * Builds a local installation: secrets, TLS and signing key files, and the one configuration that
 * points at them. makeLocalSetup chooses between a full build and, for a kept configuration,
 * addMissingKeys, which just fills gaps; both go through keyPairLines and the kKeyPairs table, so
 * they agree on names and paths. Key files are written before the configuration that names them.
 * Failures travel as exceptions, from OpenSSL steps through check and from file steps directly,
 * and files already written are not rolled back.
 */
#include "tools/setup/LocalSetup.h"

#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>

#include <fmt/format.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include "engine/base/Hex.h"
#include "platform/crypto/Signature.h"

namespace tools {

namespace {
// The free function is a template argument, so the deleter holds no state, and OpenSSL objects are
// released even when check throws halfway.
template <class T, void (*F)(T*)>
struct Deleter {
  void operator()(T* p) const { F(p); }
};
using PKey = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using Cert = std::unique_ptr<X509, Deleter<X509, X509_free>>;

void check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(fmt::format("certificate setup failed: {}", what));
}

PKey newKey() {
  PKey key(EVP_EC_gen("P-256"));
  check(key != nullptr, "key generation");
  return key;
}

// The context gives OpenSSL the subject and issuer certificates, which a value such as "hash"
// needs to find the key it describes. X509_add_ext stores a copy, so the extension made here must
// still be freed; -1 appends it.
void addExt(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  check(ext != nullptr, "extension");
  X509_add_ext(cert, ext, -1);
  X509_EXTENSION_free(ext);
}

// A null issuer makes the certificate self-signed: its own name becomes the issuer name and its
// own key signs. The caller keeps ownership of both keys and of the issuer.
Cert newCert(EVP_PKEY* key, const std::string& cn, X509* issuer, EVP_PKEY* issuerKey, bool ca, long serial) {
  Cert cert(X509_new());
  // X.509 counts versions from zero, so 2 means version 3, the one that allows extensions.
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
  // Starting an hour in the past tolerates a clock that runs slightly behind; the end lies 825
  // days ahead.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 60L * 60 * 24 * 825);
  X509_set_pubkey(cert.get(), key);
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(cn.c_str()), -1, -1, 0);
  X509_set_issuer_name(cert.get(), issuer ? X509_get_subject_name(issuer) : name);
  X509* iss = issuer ? issuer : cert.get();
  if (ca) {
    addExt(cert.get(), iss, NID_basic_constraints, "critical,CA:TRUE");
    addExt(cert.get(), iss, NID_key_usage, "critical,keyCertSign,cRLSign");
  } else {
    addExt(cert.get(), iss, NID_basic_constraints, "critical,CA:FALSE");
    addExt(cert.get(), iss, NID_key_usage, "critical,digitalSignature,keyEncipherment");
    addExt(cert.get(), iss, NID_ext_key_usage, "serverAuth");
    // TLS clients match the host they dialled against these entries, so both the address and the
    // name must be listed.
    addExt(cert.get(), iss, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
  }
  // The identifier is a hash of the public key, so the key must be set before this. Signing comes
  // last because the signature covers every field and extension; X509_sign returns the signature's
  // size, or 0 on failure.
  addExt(cert.get(), iss, NID_subject_key_identifier, "hash");
  check(X509_sign(cert.get(), issuerKey ? issuerKey : key, EVP_sha256()) > 0, "signing");
  return cert;
}

// Pass either a certificate or a key: with a certificate present the key is not written. The
// result is checked after fclose so that a failed write does not leak the handle.
void writePem(const std::filesystem::path& path, X509* cert, EVP_PKEY* key) {
  std::filesystem::create_directories(path.parent_path());
  FILE* f = std::fopen(path.c_str(), "wb");
  check(f != nullptr, "cannot write a PEM file");
  bool ok = cert ? PEM_write_X509(f, cert) == 1 : PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
  std::fclose(f);
  if (key) ::chmod(path.c_str(), 0600);
  check(ok, "PEM write");
}
// Writes a file only its owner may read, replacing the old one in one step.
void writePrivateFile(const std::filesystem::path& path, const std::string& text) {
  // The temporary file sits beside the target, so the rename stays within one file system. The
  // inner block closes the stream, and so flushes it, before the rename.
  const auto tmp = path.string() + ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out) throw std::runtime_error("cannot write " + tmp);
  }
  ::chmod(tmp.c_str(), 0600);
  std::filesystem::rename(tmp, path);
}
}  // namespace

std::string randomHex(size_t bytes) {
  std::string buf(bytes, '\0');
  check(RAND_bytes(reinterpret_cast<unsigned char*>(buf.data()), static_cast<int>(bytes)) == 1, "random");
  return engine::hexEncode(reinterpret_cast<const uint8_t*>(buf.data()), buf.size());
}

std::string randomAscii(size_t chars) {
  static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::string out;
  while (out.size() < chars) {
    unsigned char b;
    check(RAND_bytes(&b, 1) == 1, "random");
    // Bytes 248 to 255 are drawn again, since they would favour the first eight characters. For
    // example, 247 % 62 = 61 picks '9', the last one.
    if (b < 248) out.push_back(alphabet[b % 62]);  // 248 = 4 * 62: no bias
  }
  return out;
}

// The authority signs the server certificate, so its key and certificate must exist first.
// commonName reaches just the authority's subject, "Brakora local CA" by default, and thereby the
// server's issuer name. The serials 1 and 2 differ because one issuer must not repeat a serial.
void makeCertificates(const std::filesystem::path& caCert, const std::filesystem::path& caKey,
                      const std::filesystem::path& serverCert, const std::filesystem::path& serverKey,
                      const std::string& commonName) {
  PKey ca = newKey();
  Cert caCertificate = newCert(ca.get(), commonName + " CA", nullptr, nullptr, true, 1);
  PKey server = newKey();
  Cert serverCertificate = newCert(server.get(), "127.0.0.1", caCertificate.get(), ca.get(), false, 2);
  writePem(caCert, caCertificate.get(), nullptr);
  writePem(caKey, nullptr, ca.get());
  writePem(serverCert, serverCertificate.get(), nullptr);
  writePem(serverKey, nullptr, server.get());
}

void makeSigningKeyPair(const std::filesystem::path& privateKey, const std::filesystem::path& publicKey) {
  const auto key = platform::SigningKey::generate();
  std::filesystem::create_directories(privateKey.parent_path());
  std::filesystem::create_directories(publicKey.parent_path());
  writePrivateFile(privateKey, key.privatePem());
  // The public half is replaced by rename too, but keeps the default permissions because it is no
  // secret.
  const auto tmp = publicKey.string() + ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out << key.publicPem();
    if (!out) throw std::runtime_error("cannot write " + tmp);
  }
  std::filesystem::rename(tmp, publicKey);
}

namespace {
// The key pairs of the desktop platform, by the [keys] names of their two files: the store signs
// purchase receipts, the platform signs identity proofs; brakora-account reads only the public
// halves.
struct KeyPair {
  const char* privateName;
  const char* publicName;
  const char* file;  ///< below DIR/keys/, without the .key / .pub ending
};
// A pair added here is picked up by new setups and by addMissingKeys alike, but the configuration
// template needs no change.
constexpr KeyPair kKeyPairs[] = {
    {"receipt_private_key", "receipt_public_key", "store-receipts"},
    {"identity_private_key", "identity_public_key", "platform-identity"},
};

// Creates the two files as a side effect and returns the configuration lines naming them, for
// instance DIR/keys/store-receipts.key and .pub. Calling it again replaces the pair.
std::string keyPairLines(const std::filesystem::path& dir, const KeyPair& pair) {
  const auto privateKey = dir / "keys" / (std::string(pair.file) + ".key");
  const auto publicKey = dir / "keys" / (std::string(pair.file) + ".pub");
  makeSigningKeyPair(privateKey, publicKey);
  return fmt::format("{} = \"{}\"\n{} = \"{}\"\n", pair.privateName, privateKey.string(), pair.publicName,
                     publicKey.string());
}
}  // namespace

std::vector<std::string> addMissingKeys(const std::filesystem::path& config) {
  // Keys that later versions added; each is a fresh random secret (or a fresh key pair), so adding
  // one to an existing configuration changes nothing that was already stored with the older keys.
  static const char* const addedSecrets[] = {"room_ticket_key", "join_ticket_key"};
  std::string text;
  {
    std::ifstream in(config, std::ios::binary);
    text.assign(std::istreambuf_iterator<char>(in), {});
    // A file that could not be opened has failed without reaching its end, which tells it apart
    // from an empty one.
    if (!in && !in.eof()) throw std::runtime_error("cannot read " + config.string());
  }
  const auto keysAt = text.find("[keys]\n");
  if (keysAt == std::string::npos) throw std::runtime_error(config.string() + " has no [keys] table");
  // A name counts as present when a line starts with it followed by " =", at the top of the text
  // or after a newline. A commented-out "# room_ticket_key =" therefore counts as missing.
  auto lacks = [&text](const char* name) {
    const std::string start = std::string(name) + " =";
    return text.rfind(start, 0) != 0 && text.find("\n" + start) == std::string::npos;
  };
  std::vector<std::string> names;
  std::string lines;
  for (const char* name : addedSecrets) {
    if (!lacks(name)) continue;
    lines += fmt::format("{} = \"{}\"\n", name, randomHex(32));
    names.emplace_back(name);
  }
  for (const KeyPair& pair : kKeyPairs) {
    if (!lacks(pair.privateName) && !lacks(pair.publicName)) continue;
    // The absolute folder keeps the stored paths valid whatever directory the programs start in.
    lines += keyPairLines(std::filesystem::absolute(config).parent_path(), pair);
    names.emplace_back(pair.privateName);
    names.emplace_back(pair.publicName);
  }
  // With nothing to add, the file is not rewritten.
  if (names.empty()) return names;
  // "[keys]\n" is 7 characters long, so the lines land right below the header; at the end of the
  // file they would belong to whichever table comes last.
  text.insert(keysAt + 7, lines);
  writePrivateFile(config, text);
  return names;
}

SetupResult makeLocalSetup(const SetupOptions& o) {
  SetupResult result;
  const auto dir = std::filesystem::absolute(o.dir);
  result.config = dir / "brakora.toml";
  result.caFile = dir / "tls" / "ca.crt";
  // For a kept configuration the ports and database in the options are ignored, and the
  // certificates are not remade.
  if (std::filesystem::exists(result.config) && !o.overwrite) {
    result.addedKeys = addMissingKeys(result.config);
    return result;
  }
  std::filesystem::create_directories(dir / "tls");
  makeCertificates(dir / "tls/ca.crt", dir / "tls/ca.key", dir / "tls/server.crt", dir / "tls/server.key");
  const std::string db = o.db.empty() ? "sqlite:" + (dir / "brakora.db").string() : o.db;
  std::string pairs;
  for (const KeyPair& pair : kKeyPairs) pairs += keyPairLines(dir, pair);
  // Each port placeholder fills both a server table and [client] from one argument, so the two
  // sides cannot disagree.
  const std::string text = fmt::format(
      R"(# Made by brakora-setup for play on this machine. The keys are secrets: keep this file private.
[keys]
aes_key = "{aes}"
aes_iv = "{iv}"
username_key = "{ukey}"
room_ticket_key = "{tkey}"
join_ticket_key = "{jkey}"
# Ed25519 key pairs of the desktop platform (PEM files): the store signs purchase receipts and the
# platform signs identity proofs with the private halves; brakora-account checks with the public ones.
{pairs}
[account]
listen = "127.0.0.1"
game_port = {game}
version_port = {version}
receipt_port = {receipt}
db = "{db}"
tls_cert = "{dir}/tls/server.crt"
tls_key = "{dir}/tls/server.key"

[rooms]
listen = "127.0.0.1"
port = {rooms}

[client]
game_server_host = "127.0.0.1"
game_server_port = {game}
version_url = "https://127.0.0.1:{version}/version"
receipt_url = "https://127.0.0.1:{receipt}/"
rooms_host = "127.0.0.1"
rooms_port = {rooms}
ca_file = "{dir}/tls/ca.crt"
# The pages the game opens in the system browser (the landing menu's links and the update
# notice's store page); a key ending in _ar is the page for an Arabic interface.
website_url = "https://brakora.example/en/"
website_url_ar = "https://brakora.example/ar/"
twitter_url = "https://social.example/brakora"
instagram_url = "https://photos.example/brakora"
facebook_url = "https://friends.example/brakora"
youtube_url = "https://videos.example/brakora"
store_page_url = "https://store.example/apps/brakora"
)",
      fmt::arg("aes", randomHex(32)), fmt::arg("iv", randomHex(16)), fmt::arg("ukey", randomAscii(16)),
      fmt::arg("pairs", pairs), fmt::arg("tkey", randomHex(32)),
      fmt::arg("jkey", randomHex(32)), fmt::arg("game", o.gamePort), fmt::arg("version", o.versionPort),
      fmt::arg("receipt", o.receiptPort), fmt::arg("db", db), fmt::arg("dir", dir.string()),
      fmt::arg("rooms", o.roomsPort));
  // Written last because its existence marks a finished setup: a first run that fails earlier
  // leaves no configuration, and the next run starts afresh.
  writePrivateFile(result.config, text);
  result.created = true;
  return result;
}

}  // namespace tools
