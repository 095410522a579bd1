// bench_receipt_load [--senders N] [--receipts M] [--db sqlite|postgresql|both]
//
// Starts brakora-account (the release build beside this program) on loopback and lets N senders
// post M genuine receipts each to the validation endpoint, every receipt twice (the second time
// answered as credited before), each post on a fresh TLS connection as a phone makes it. Prints
// the posts per second and the latency percentiles of first and repeated posts, and checks that
// every player's stored rubies are exactly what its receipts give.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include <CLI/CLI.hpp>

#include "protocol/account/ServerRequestMessageIAP.h"
#include "support/AccountServerFixture.h"

namespace {

using Clock = std::chrono::steady_clock;

std::filesystem::path programDir() {
  // build/<kind>/bench/account/bench_receipt_load -> build/<kind>/bin
  return std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path().parent_path() / "bin";
}

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

int run(accounttest::Backend backend, int senders, int receipts) {
  accounttest::AccountServerFixture server(backend);
  server.start();
  for (int s = 0; s < senders; ++s) server.connect().claim("Load" + std::to_string(s));
  // The receipts are made before the clock starts: signing is the store's work, not the server's.
  std::vector<std::vector<std::string>> messages(static_cast<size_t>(senders));
  for (int s = 0; s < senders; ++s)
    for (int r = 0; r < receipts; ++r) {
      account::ServerRequestMessageIAP m;
      m.username = "Load" + std::to_string(s);
      m.amountOfRubies = 30;
      m.receipt = server.storeReceipt("30diamonds", "L" + std::to_string(s) + "-" + std::to_string(r));
      messages[static_cast<size_t>(s)].push_back(m.toJson());
    }
  std::vector<std::vector<double>> firstMs(static_cast<size_t>(senders)), againMs(static_cast<size_t>(senders));
  std::atomic<int> wrong{0};
  const auto start = Clock::now();
  std::vector<std::thread> threads;
  for (int s = 0; s < senders; ++s)
    threads.emplace_back([&, s] {
      for (int pass = 0; pass < 2; ++pass)
        for (const auto& m : messages[static_cast<size_t>(s)]) {
          const auto t0 = Clock::now();
          const auto answer = server.validate(m);
          const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
          (pass == 0 ? firstMs : againMs)[static_cast<size_t>(s)].push_back(ms);
          const auto reply = account::ServerRequestMessageIAP::fromJson(answer.body);
          if (answer.status != 200 || reply.validated != (pass == 0)) ++wrong;
        }
    });
  for (auto& t : threads) t.join();
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  std::vector<double> first, again;
  for (auto& v : firstMs) first.insert(first.end(), v.begin(), v.end());
  for (auto& v : againMs) again.insert(again.end(), v.begin(), v.end());
  int wrongTotals = 0;
  for (int s = 0; s < senders; ++s)
    if (std::stoi(server.storedRecord("Load" + std::to_string(s)).at("ruby")) != 30 * receipts) ++wrongTotals;
  std::printf("%s: %d senders x %d receipts x 2 posts in %.2f s: %.0f posts/s; credit p50 %.1f ms p99 %.1f ms, "
              "repeat p50 %.1f ms p99 %.1f ms; %d wrong answers, %d wrong totals\n",
              accounttest::backendName(backend).c_str(), senders, receipts, seconds,
              static_cast<double>(first.size() + again.size()) / seconds, percentile(first, 0.5), percentile(first, 0.99),
              percentile(again, 0.5), percentile(again, 0.99), wrong.load(), wrongTotals);
  return wrong == 0 && wrongTotals == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Load on brakora-account's validation endpoint"};
  int senders = 16, receipts = 50;
  std::string db = "both";
  app.add_option("--senders", senders, "senders posting at once")->capture_default_str();
  app.add_option("--receipts", receipts, "receipts per sender, each posted twice")->capture_default_str();
  app.add_option("--db", db, "sqlite, postgresql or both")->capture_default_str();
  CLI11_PARSE(app, argc, argv);
  ::setenv("BRAKORA_BIN_DIR", programDir().c_str(), 0);
  int failed = 0;
  if (db == "sqlite" || db == "both") failed |= run(accounttest::Backend::Sqlite, senders, receipts);
  if (db == "postgresql" || db == "both") failed |= run(accounttest::Backend::Postgres, senders, receipts);
  return failed;
}
