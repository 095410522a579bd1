/*
 * Writes a server configuration, runs the account server on it as a child process and talks to it
 * from outside through admin commands, signed receipts and HTTPS requests. The configuration file
 * is the shared state: the constructors and the port changes rewrite it on disk, and the processes
 * started here are given its path. env_ holds the ports and a parsed copy of that file, so a port
 * move has to change the field, the text and the parsed copy together. start() must come before
 * the HTTPS calls, while admin() and storedRecord() run a process of their own and do not look at
 * server_.
 */
#include "support/AccountServerFixture.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <regex>
#include <stdexcept>

#include <boost/asio/connect.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>

#include <fmt/format.h>

#include "engine/base/Config.h"
#include "platform/crypto/Signature.h"
#include "protocol/platform/StoreReceipt.h"

namespace accounttest {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;

std::string backendName(Backend b) { return b == Backend::Sqlite ? "Sqlite" : "Postgres"; }

namespace {
// Key and IV come from the test's own configuration, the same file the server is started on, so
// both ends can read each other's frames.
account::FrameCodec codecOf(const testsupport::LocalEnv& env) {
  const auto keys = engine::Keys::fromConfig(env.config);
  return account::FrameCodec(platform::AesCbc(keys.aesKey, keys.aesIv));
}

// A null `pg` selects SQLite, with the database file inside the temporary folder. `db` is filled
// on the way because the fixture needs the URL again for db() and for siblings.
testsupport::LocalEnv makeEnv(const testsupport::TempDir& dir, const std::shared_ptr<testsupport::PostgresServer>& pg,
                              std::string& db) {
  db = pg ? pg->url() : "sqlite:" + (dir / "brakora.db").string();
  return testsupport::makeLocalEnv(dir.path(), db);
}
}  // namespace

// Members are built in the order the class declares them, and the initialisers depend on it: env_
// needs dir_, postgres_ and an already constructed db_, and codec_ needs the keys in env_.
AccountServerFixture::AccountServerFixture(Backend backend, std::vector<std::string> accountSettings)
    : dir_(std::make_unique<testsupport::TempDir>("brakora-account")),
      postgres_(backend == Backend::Postgres ? std::make_shared<testsupport::PostgresServer>() : nullptr),
      env_(makeEnv(*dir_, postgres_, db_)),
      settings_(std::move(accountSettings)),
      codec_(codecOf(env_)) {
  writeConfig();
}

// The same keys (so the same codec) and database, its own ports and node id.
AccountServerFixture::AccountServerFixture(const AccountServerFixture& first, const std::string& nodeId,
                                           const std::optional<std::vector<std::string>>& settings)
    : dir_(std::make_unique<testsupport::TempDir>("brakora-account")),
      postgres_(first.postgres_),
      db_(first.db_),
      env_(first.env_),
      settings_(settings ? *settings : first.settings_),
      codec_(first.codec_) {
  // The node id travels as one more settings line, so writeConfig() puts it into [account] with
  // the others.
  settings_.push_back("node_id = \"" + nodeId + "\"");
  std::string text = testsupport::readFile(first.env_.configFile);
  // Only the configuration file moves to this fixture's folder. The other paths copied in env_,
  // and an SQLite database, still lie with the first fixture, so that one has to outlive its
  // siblings.
  env_.configFile = dir_->path() / "brakora.toml";
  // Drop the first server's extra lines; writeConfig puts this one's in.
  for (const auto& line : first.settings_) {
    // TOML does not allow a key to be set twice, so the old lines go before new ones come in. For
    // "idle_timeout = 1" the search text is 17 characters with its newline, and size() + 1 = 17
    // are erased.
    const auto at = text.find(line + "\n");
    if (at != std::string::npos) text.erase(at, line.size() + 1);
  }
  testsupport::writeFile(env_.configFile, text);
  // The settings go in before newPorts(), which parses the finished file into env_.config; the
  // other way round the parsed copy would lack them.
  writeConfig();
  newPorts();
}

// Changes the file and env_ only. A server already running keeps the ports it has bound, so this
// is called before a start or between failed ones.
void AccountServerFixture::newPorts() {
  std::string text = testsupport::readFile(env_.configFile);
  env_.gamePort = testsupport::freeTcpPort();
  env_.versionPort = testsupport::freeTcpPort();
  env_.receiptPort = testsupport::freeTcpPort();
  text = std::regex_replace(text, std::regex("game_port = \\d+"), "game_port = " + std::to_string(env_.gamePort));
  text = std::regex_replace(text, std::regex("version_port = \\d+"), "version_port = " + std::to_string(env_.versionPort));
  text = std::regex_replace(text, std::regex("receipt_port = \\d+"), "receipt_port = " + std::to_string(env_.receiptPort));
  // The client's half of the file names the same ports: a device made from this file after a
  // move must reach this server, not whatever took the old ports.
  const std::string at = "https://127.0.0.1:";
  text = std::regex_replace(text, std::regex("game_server_port = \\d+"),
                            "game_server_port = " + std::to_string(env_.gamePort));
  text = std::regex_replace(text, std::regex("version_url = \"[^\"]*\""),
                            "version_url = \"" + at + std::to_string(env_.versionPort) + "/version\"");
  text = std::regex_replace(text, std::regex("receipt_url = \"[^\"]*\""),
                            "receipt_url = \"" + at + std::to_string(env_.receiptPort) + "/\"");
  testsupport::writeFile(env_.configFile, text);
  // Parsed again so that readers of env().config see the same ports as the file.
  env_.config = engine::Config::fromFile(env_.configFile);
}

std::unique_ptr<AccountServerFixture> AccountServerFixture::sibling(
    const std::string& nodeId, const std::optional<std::vector<std::string>>& settings) const {
  // The sibling constructor is private, which std::make_unique cannot reach, hence the plain new.
  return std::unique_ptr<AccountServerFixture>(new AccountServerFixture(*this, nodeId, settings));
}

AccountServerFixture::~AccountServerFixture() {
  // Stopped here, before the members are destroyed, because the server still uses the folder and
  // the database they own.
  if (server_) server_->stop(SIGTERM, std::chrono::seconds(10));
}

// Inserts the settings directly below the section header. It does not look for lines put in
// earlier, so a second call on the same file would double them.
void AccountServerFixture::writeConfig() {
  std::string text = testsupport::readFile(env_.configFile);
  std::string lines;
  for (const auto& s : settings_) lines += s + "\n";
  const auto at = text.find("[account]\n");
  if (at == std::string::npos) throw std::runtime_error("the configuration has no [account] section");
  // "[account]\n" is 10 characters long, so at + 10 is the start of the line after the header.
  text.insert(at + 10, lines);
  testsupport::writeFile(env_.configFile, text);
}

void AccountServerFixture::start() {
  // A free port can be taken by another test between the look and the server's bind: then the
  // server says so and exits, and it starts again on other ports (not after a restart, whose
  // clients must find it where it was).
  for (int attempt = 0;; ++attempt) {
    // A new log name for each start (account-1.log, account-2.log) keeps the "listening" line of
    // an earlier run from being taken for this one's.
    const auto logFile = dir_->path() / ("account-" + std::to_string(++starts_) + ".log");
    const std::filesystem::path program = testsupport::binDir() / "brakora-account";
    std::vector<std::string> args{"--config", env_.configFile.string()};
    if (descriptorLimit_) {
      // prlimit takes its option first, then the program and that program's own arguments:
      // --nofile=64 PROGRAM --config FILE. A limit of 0 means none was asked for.
      args.insert(args.begin(), {"--nofile=" + std::to_string(descriptorLimit_), program.string()});
      server_ = std::make_unique<testsupport::Process>("/usr/bin/prlimit", args, logFile);
    } else {
      server_ = std::make_unique<testsupport::Process>(program, args, logFile);
    }
    if (server_->waitForLog("brakora-account listening", std::chrono::seconds(30))) {
      started_ = true;
      return;
    }
    const bool portTaken = server_->log().find("Address already in use") != std::string::npos;
    // Another try makes sense only for a taken port; other failures would repeat. Attempts count
    // from 0, so the fourth failure is the last, and the server's log goes into the exception.
    if (!portTaken || attempt == 3 || started_)
      throw std::runtime_error("brakora-account did not start:\n" + server_->log());
    newPorts();
  }
}

std::unique_ptr<testsupport::Process> AccountServerFixture::startRooms(const std::filesystem::path& logFile) {
  for (int attempt = 0;; ++attempt) {
    auto rooms = std::make_unique<testsupport::Process>(
        testsupport::binDir() / "brakora-rooms", std::vector<std::string>{"--config", env_.configFile.string()}, logFile);
    if (rooms->waitForLog("brakora-rooms listening", std::chrono::seconds(30))) return rooms;
    // The same scheme as start(), with four attempts at most, but told by the UDP message of the
    // rooms server.
    const bool portTaken = rooms->log().find("cannot listen on UDP") != std::string::npos;
    if (!portTaken || attempt == 3) throw std::runtime_error("brakora-rooms did not start:\n" + rooms->log());
    rooms->stop(SIGTERM);
    env_.roomsPort = testsupport::freeUdpPort();
    // In the pattern for the service's own port the leading newline ties it to the start of a
    // line; without it "game_port = 1" would match too, since it ends in "port = 1".
    std::string text = testsupport::readFile(env_.configFile);
    // The service's own port (in [rooms]) and the devices' (rooms_port in [client]).
    text = std::regex_replace(text, std::regex("\nport = \\d+"), "\nport = " + std::to_string(env_.roomsPort));
    text = std::regex_replace(text, std::regex("rooms_port = \\d+"), "rooms_port = " + std::to_string(env_.roomsPort));
    testsupport::writeFile(env_.configFile, text);
    env_.config = engine::Config::fromFile(env_.configFile);
  }
}

// False when no server was ever started, as well as on a time-out.
bool AccountServerFixture::waitForLog(const std::string& text, std::chrono::milliseconds timeout) {
  return server_ && server_->waitForLog(text, timeout);
}

// server_ is kept after the kill, so log() can still be asked what the server wrote.
void AccountServerFixture::kill9() {
  if (server_) server_->stop(SIGKILL);
}

// Answers -1 when there was never a server to stop.
int AccountServerFixture::stop() { return server_ ? server_->stop(SIGTERM) : -1; }

// Waits for the command to end before reading its output. The log has one fixed name per fixture,
// so two calls at the same time would share a file.
int AccountServerFixture::admin(const std::vector<std::string>& words, std::string* output) const {
  std::vector<std::string> args{"--config", env_.configFile.string(), "admin"};
  args.insert(args.end(), words.begin(), words.end());
  const auto logFile = dir_->path() / "admin.log";
  testsupport::Process p(testsupport::binDir() / "brakora-account", args, logFile);
  const int code = p.wait(std::chrono::seconds(30));
  if (output) *output = p.log();
  return code;
}

std::map<std::string, std::string> AccountServerFixture::storedRecord(const std::string& name) const {
  std::string out;
  std::map<std::string, std::string> fields;
  if (admin({"player", name}, &out) != 0) return fields;
  for (size_t at = 0; at < out.size();) {
    // find() gives npos for a last line without a newline; min() turns that into the end of the
    // text, and the loop then ends.
    const size_t end = std::min(out.find('\n', at), out.size());
    const std::string line = out.substr(at, end - at);
    // Splits at the first " = ", so a value may contain another one. In "ruby = 100" eq is 4: the
    // field is "ruby" and the value starts at 7. Lines without the separator are skipped.
    if (const size_t eq = line.find(" = "); eq != std::string::npos) fields[line.substr(0, eq)] = line.substr(eq + 3);
    at = end + 1;
  }
  return fields;
}

HttpsAnswer AccountServerFixture::post(const std::string& target, const std::string& body, const std::string& method) const {
  return postTo(env_.versionPort, target, body, method);
}

HttpsAnswer AccountServerFixture::validate(const std::string& rec, const std::string& method) const {
  std::string body = "rec=";
  // Characters outside the unreserved set are percent-encoded, as a bare '+' or '&' has a meaning
  // of its own in a form: "a+b=" becomes "a%2Bb%3D". The unsigned type matters, since isalnum is
  // undefined for negative values.
  for (unsigned char ch : rec) {
    if (std::isalnum(ch) || ch == '-' || ch == '_' || ch == '.' || ch == '~') body.push_back(static_cast<char>(ch));
    else body += fmt::format("%{:02X}", ch);
  }
  return postTo(env_.receiptPort, "/", body, method);
}

std::string AccountServerFixture::storeReceipt(const std::string& storeProductId, std::string orderId) const {
  // One counter for all fixtures in the process, and the process id beside it, keep made-up order
  // ids apart between fixtures and between tests running in parallel.
  static std::atomic<int> orders{0};
  if (orderId.empty()) orderId = fmt::format("T-{}-{}", ::getpid(), ++orders);
  const auto key = platform::SigningKey::fromPemFile(env_.config.path("keys.receipt_private_key"));
  const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch());
  return protocol::signReceipt({orderId, storeProductId, "com.brakora.game", now.count()}, key);
}

HttpsAnswer AccountServerFixture::postTo(uint16_t port, const std::string& target, const std::string& body,
                                         const std::string& method) const {
  return httpsPost(env_.caFile, port, target, body, method);
}

// Opens a new connection for each call. Connection, certificate and read errors leave as
// exceptions, so a returned status always came from the server.
HttpsAnswer httpsPost(const std::filesystem::path& caFile, uint16_t port, const std::string& target,
                      const std::string& body, const std::string& method) {
  asio::io_context io;
  asio::ssl::context tls(asio::ssl::context::tls_client);
  tls.load_verify_file(caFile.string());
  tls.set_verify_mode(asio::ssl::verify_peer);
  beast::ssl_stream<beast::tcp_stream> stream(io, tls);
  // The chain check alone would accept any certificate of the local authority; this also requires
  // it to be issued for 127.0.0.1.
  stream.set_verify_callback(asio::ssl::host_name_verification("127.0.0.1"));
  beast::get_lowest_layer(stream).expires_after(std::chrono::seconds(10));
  beast::get_lowest_layer(stream).connect(
      asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
  stream.handshake(asio::ssl::stream_base::client);
  http::request<http::string_body> req{http::string_to_verb(method), target, 11};
  req.set(http::field::host, "127.0.0.1");
  req.set(http::field::content_type, "application/x-www-form-urlencoded");
  req.body() = body;
  // Sets Content-Length from the body, so it has to follow the assignment of the body.
  req.prepare_payload();
  http::write(stream, req);
  beast::flat_buffer buffer;
  http::response<http::string_body> res;
  http::read(stream, buffer, res);
  // The answer is complete by now, so an error while closing TLS, such as a peer that just hangs
  // up, is ignored.
  beast::error_code ec;
  stream.shutdown(ec);
  return {res.result_int(), res.body()};
}

}  // namespace accounttest
