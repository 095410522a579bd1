/*
 * Creates a throwaway PostgreSQL cluster and runs its server as a child process. The constructor
 * finds the programs, picks the user to run them as, lets initdb finish and only then starts
 * postgres on a free port. tryStart() serves both that first start and startAgain(); `pid_` is
 * above zero only while there is a child to end. Server output gathers in postgres.log in the
 * temporary folder, and the start errors quote it.
 */
#include "support/Postgres.h"

#include <fcntl.h>
#include <grp.h>
#include <libpq-fe.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>
#include <vector>

#include "support/Process.h"

namespace testsupport {

namespace {
// With `switchUser` false the child keeps the user of this process and the ids are not used.
struct Account {
  bool switchUser = false;
  uid_t uid = 0;
  gid_t gid = 0;
};

// Root cannot run PostgreSQL: the cluster then belongs to "postgres".
Account clusterOwner() {
  Account a;
  if (::geteuid() != 0) return a;
  // The result points to storage of the C library that a later lookup may overwrite, so the ids
  // are copied out.
  const passwd* pw = ::getpwnam("postgres");
  if (!pw) throw std::runtime_error("running as root, but there is no system user 'postgres' to run PostgreSQL as");
  a.switchUser = true;
  a.uid = pw->pw_uid;
  a.gid = pw->pw_gid;
  return a;
}

// Starts a program as the cluster's owner with its output in `logFile`; with `dieWithParent` it
// gets SIGQUIT (PostgreSQL's immediate shutdown) when this process ends.
pid_t spawn(const Account& who, const std::vector<std::string>& args, const std::filesystem::path& logFile,
            bool dieWithParent) {
  // Everything the child needs is made before the fork: the child only calls what is safe there.
  std::vector<std::string> copy = args;
  // These pointers lead into the strings of `copy`, which must not change or go before execv.
  std::vector<char*> argv;
  for (auto& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid > 0) return pid;
  // Opened before the switch of user, so the postgres user needs no right to create files here.
  // Appending keeps the output of earlier starts in the same log.
  const int fd = ::open(logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  if (fd >= 0) {
    ::dup2(fd, 1);
    ::dup2(fd, 2);
    ::close(fd);
  }
  if (who.switchUser) {
    // The order matters: once setuid has given up root, the process may no longer change its
    // groups.
    if (::setgroups(0, nullptr) != 0 || ::setgid(who.gid) != 0 || ::setuid(who.uid) != 0) {
      std::fprintf(stderr, "cannot switch to the postgres user: %s\n", std::strerror(errno));
      ::_exit(126);
    }
  }
  // Set after the switch of user, which clears it.
  if (dieWithParent) ::prctl(PR_SET_PDEATHSIG, SIGQUIT);
  ::execv(argv[0], argv.data());
  // Reached only when execv failed. _exit leaves without running the exit handlers and buffers
  // inherited from the test process.
  std::fprintf(stderr, "exec %s failed: %s\n", argv[0], std::strerror(errno));
  ::_exit(127);
}

}  // namespace

std::filesystem::path PostgresServer::binaries() {
  // Taken as it is: a wrong folder shows up only when initdb cannot be executed.
  if (const char* env = std::getenv("BRAKORA_PG_BIN"); env && *env) return env;
  std::filesystem::path best;
  int bestVersion = -1;
  std::error_code ec;
  // With `ec` a missing folder gives an empty loop instead of an exception, and the error below is
  // thrown.
  for (const auto& entry : std::filesystem::directory_iterator("/usr/lib/postgresql", ec)) {
    const auto name = entry.path().filename().string();
    // Compared as numbers, so 16 beats 9, which as text would sort the other way. A name without
    // leading digits counts as 0.
    const int version = std::atoi(name.c_str());
    if (version > bestVersion && std::filesystem::exists(entry.path() / "bin/initdb")) {
      bestVersion = version;
      best = entry.path() / "bin";
    }
  }
  if (best.empty()) throw std::runtime_error("PostgreSQL is not installed (no /usr/lib/postgresql/*/bin/initdb)");
  return best;
}

PostgresServer::PostgresServer() {
  const auto bin = binaries();
  const Account owner = clusterOwner();
  data_ = dir_.path() / "data";
  std::filesystem::create_directory(data_);
  ::chmod(data_.c_str(), 0700);
  // initdb runs as the owner and must be able to write here, so the folder changes hands first.
  if (owner.switchUser && ::chown(data_.c_str(), owner.uid, owner.gid) != 0)
    throw std::runtime_error("cannot hand the cluster folder to the postgres user");
  const auto initLog = dir_.path() / "initdb.log";
  // "-U" names the superuser that url() logs in as, and "-A trust" lets it in without a password.
  // "--no-sync" skips flushing to disk, which a temporary cluster can do without.
  const pid_t init = spawn(owner,
                           {(bin / "initdb").string(), "-D", data_.string(), "-A", "trust", "-U", "brakora", "-E",
                            "UTF8", "--locale=C", "--no-sync"},
                           initLog, false);
  if (waitForExit(init, std::chrono::seconds(120)) != 0)
    throw std::runtime_error("initdb failed:\n" + readFile(initLog));
  // Another program may take the port between freeTcpPort() and the server's bind, so a new one is
  // tried. Only a child that ended leads to another attempt; a silent one makes tryStart() throw.
  for (int attempt = 0; attempt < 5; ++attempt)
    if (tryStart(freeTcpPort())) return;
  throw std::runtime_error("PostgreSQL did not start:\n" + log());
}

bool PostgresServer::tryStart(uint16_t port) {
  const auto bin = binaries();
  const Account owner = clusterOwner();
  pid_ = spawn(owner,
               {(bin / "postgres").string(), "-D", data_.string(), "-p", std::to_string(port), "-k", data_.string(),
                "-c", "listen_addresses=127.0.0.1", "-c", "shared_buffers=32MB", "-c", "max_connections=300"},
               dir_.path() / "postgres.log", true);
  // Set before url(), which builds the address from it.
  port_ = port;
  const std::string conninfo = url();
  // PQping answers PQPING_OK only once the server accepts connections, not while it is still
  // starting up.
  const auto started = waitUntilReady(pid_, std::chrono::seconds(60), [&] { return PQping(conninfo.c_str()) == PQPING_OK; });
  if (!started) throw std::runtime_error("PostgreSQL did not answer within 60 s:\n" + log());
  if (!*started) pid_ = -1;  // ended: most likely the port was taken meanwhile
  return *started;
}

PostgresServer::~PostgresServer() {
  // An immediate shutdown is enough, as the data is not needed again; it comes before the members,
  // the temporary folder among them, are destroyed.
  if (pid_ > 0) endChild(pid_, SIGQUIT, std::chrono::seconds(10));
}

void PostgresServer::stop() {
  if (pid_ <= 0) return;
  // SIGINT is PostgreSQL's fast shutdown: it cuts open sessions instead of waiting for them.
  endChild(pid_, SIGINT, std::chrono::seconds(30));
  pid_ = -1;
}

void PostgresServer::startAgain() {
  if (pid_ > 0) return;
  // The port stays the same, so addresses handed out by url() remain valid; that also means a
  // single attempt.
  if (!tryStart(port_)) throw std::runtime_error("PostgreSQL did not start again:\n" + log());
}

std::string PostgresServer::url(const std::string& database) const {
  return "postgresql://brakora@127.0.0.1:" + std::to_string(port_) + "/" + database;
}

std::string PostgresServer::log() const { return readFile(dir_.path() / "postgres.log"); }

}  // namespace testsupport
