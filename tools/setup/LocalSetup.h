#pragma once
// Makes what the three programs need to talk to each other on this machine: fresh random keys,
// the desktop platform's signing key pairs (store receipts, identity proofs), a certificate
// authority and a server certificate for 127.0.0.1 and localhost, and a configuration file that
// names them. Nothing secret is ever printed.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace tools {

struct SetupOptions {
  std::filesystem::path dir;        ///< everything is written below this folder
  uint16_t gamePort = 5003;
  uint16_t versionPort = 8443;
  uint16_t receiptPort = 9000;
  uint16_t roomsPort = 5055;
  std::string db;                   ///< empty: sqlite in dir/brakora.db
  bool overwrite = false;           ///< false: keep an existing configuration as it is
};

struct SetupResult {
  std::filesystem::path config;     ///< the configuration file
  std::filesystem::path caFile;
  bool created = false;             ///< false when an existing configuration was kept
  std::vector<std::string> addedKeys;  ///< keys added to a kept configuration that lacked them
};

SetupResult makeLocalSetup(const SetupOptions& options);

// Adds to the [keys] table of an existing configuration the keys that newer programs need and it
// lacks, each a fresh random secret or a fresh key pair (its files in the configuration's folder,
// below keys/); returns their names.
std::vector<std::string> addMissingKeys(const std::filesystem::path& config);

// An Ed25519 key pair as two PEM files; the private one readable by its owner only. Tests also
// use it to make a key the server must not trust.
void makeSigningKeyPair(const std::filesystem::path& privateKey, const std::filesystem::path& publicKey);

// A self-signed certificate authority and a certificate for `host` (an IP or a name) signed by it,
// PEM files. Tests also use it to make a certificate the client must refuse.
void makeCertificates(const std::filesystem::path& caCert, const std::filesystem::path& caKey,
                      const std::filesystem::path& serverCert, const std::filesystem::path& serverKey,
                      const std::string& commonName = "Brakora local");

std::string randomHex(size_t bytes);
std::string randomAscii(size_t chars);

}  // namespace tools
