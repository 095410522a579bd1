#include "servers/account/AdminCommand.h"

#include <pwd.h>
#include <unistd.h>

#include <charconv>
#include <cmath>
#include <ctime>
#include <stdexcept>

#include <fmt/format.h>

#include "servers/account/ServerSettings.h"

namespace accountserver {

const char* adminUsage() {
  return "admin commands:\n"
         "  ban NAME                         ban a player\n"
         "  unban NAME                       lift a ban\n"
         "  player NAME                      show a player's record\n"
         "  receipts NAME                    every purchase receipt sent for a player, with its outcome\n"
         "  maintenance on|off               the maintenance notice\n"
         "  kick on|off                      paid kicking in rooms\n"
         "  min-version android|ios VERSION  lowest client version allowed\n"
         "  room-size N                      largest room a player may create\n"
         "  show                             show every switch\n"
         "  credit NAME coins|rubies N [WHY]  add N (negative: take back) to a player's coins or rubies;\n"
         "                                   safe while the player plays; written to the audit log\n"
         "  credits [NAME]                   the audit log's latest credits (of one player)\n";
}

namespace {
bool onOff(const std::string& word) {
  if (word == "on") return true;
  if (word == "off") return false;
  throw std::invalid_argument("say on or off, not '" + word + "'");
}

void show(Storage& storage, std::ostream& out) {
  const auto s = ServerSettings::load(storage);
  out << "maintenance = " << (s.maintenance ? "on" : "off") << "\n"
      << "kick = " << (s.kickStatus ? "on" : "off") << "\n"
      << "min-version android = " << s.appVersionAndroid << "\n"
      << "min-version ios = " << s.appVersioniOS << "\n"
      << "room-size = " << s.maxNumOfPlayerInRoom << "\n";
}

void expect(const std::vector<std::string>& w, size_t count, const char* form) {
  if (w.size() != count) throw std::invalid_argument(std::string("usage: ") + form);
}

int64_t wholeNumber(const std::string& word, const char* what) {
  int64_t n = 0;
  const char* begin = word.data() + (word.starts_with('+') ? 1 : 0);
  const auto [end, ec] = std::from_chars(begin, word.data() + word.size(), n);
  if (word.empty() || ec != std::errc() || end != word.data() + word.size())
    throw std::invalid_argument(std::string(what) + " takes a whole number, not '" + word + "'");
  return n;
}

// Who runs the command, for the audit log: the system user.
std::string operatorName() {
  if (const passwd* pw = getpwuid(geteuid()); pw && pw->pw_name) return pw->pw_name;
  return "uid " + std::to_string(geteuid());
}

int credit(Storage& storage, const std::vector<std::string>& w, std::ostream& out) {
  if (w.size() < 4) throw std::invalid_argument("usage: credit NAME coins|rubies N [WHY]");
  Credit c;
  c.userName = w[1];
  if (w[2] == "coins") c.currency = Currency::Coins;
  else if (w[2] == "rubies") c.currency = Currency::Rubies;
  else throw std::invalid_argument("say coins or rubies, not '" + w[2] + "'");
  c.amount = wholeNumber(w[3], "credit");
  if (c.amount == 0) throw std::invalid_argument("a credit of 0 changes nothing");
  c.operatorName = operatorName();
  for (size_t i = 4; i < w.size(); ++i) c.reason += (i > 4 ? " " : "") + w[i];
  const AdminCreditOutcome done = storage.creditPlayer(c);
  const char* currency = currencyName(c.currency);
  switch (done.result) {
    case AdminCreditResult::NotFound:
      out << "no player named '" << c.userName << "'\n";
      return 1;
    case AdminCreditResult::OutOfRange:
      out << c.userName << " has " << done.total << " " << currency << "; " << (c.amount < 0 ? "taking back " : "adding ")
          << std::llabs(c.amount) << " would leave " << (c.amount < 0 ? "less than none" : "more than a record holds")
          << ": nothing changed\n";
      return 3;
    case AdminCreditResult::Credited:
      break;
  }
  if (c.amount > 0) out << "credited " << c.amount << " " << currency << " to " << c.userName;
  else out << "took back " << -c.amount << " " << currency << " from " << c.userName;
  out << "; " << currency << " now " << done.total << "\n";
  return 0;
}

void listCredits(Storage& storage, const std::vector<std::string>& w, std::ostream& out) {
  if (w.size() > 2) throw std::invalid_argument("usage: credits [NAME]");
  constexpr size_t kShown = 50;
  const auto list = storage.credits(w.size() == 2 ? w[1] : std::string(), kShown);
  if (list.empty()) out << "no credits\n";
  for (const Credit& c : list) {
    const auto at = static_cast<time_t>(std::floor(c.at));
    std::tm utc{};
    gmtime_r(&at, &utc);
    char when[32];
    std::strftime(when, sizeof when, "%Y-%m-%dT%H:%M:%SZ", &utc);
    out << fmt::format("{} {} {:+} {} (now {}) by {}{}{}\n", when, c.userName, c.amount, currencyName(c.currency),
                       c.totalAfter, c.operatorName, c.reason.empty() ? "" : ": ", c.reason);
  }
}
}  // namespace

int runAdminCommand(Storage& storage, const std::vector<std::string>& w, std::ostream& out) {
  try {
    if (w.empty()) throw std::invalid_argument(adminUsage());
    const std::string& cmd = w[0];
    if (cmd == "ban" || cmd == "unban") {
      expect(w, 2, "ban|unban NAME");
      if (!storage.setBanned(w[1], cmd == "ban")) {
        out << "no player named '" << w[1] << "'\n";
        return 1;
      }
      out << (cmd == "ban" ? "banned " : "unbanned ") << w[1] << "\n";
    } else if (cmd == "player") {
      expect(w, 2, "player NAME");
      const auto r = storage.loadPlayer(w[1]);
      if (!r) {
        out << "no player named '" << w[1] << "'\n";
        return 1;
      }
      out << "userName = " << r->userName << "\n"
          << "banned = " << (r->banned ? "yes" : "no") << "\n"
          << "coin = " << r->coin << "\nruby = " << r->ruby << "\nrep = " << r->rep << "\n"
          << "driftMax = " << r->driftMax << "\ndailyRepsGiveAway = " << r->dailyRepsGiveAway << "\n"
          << "lastTimeKicked = " << r->lastTimeKicked << "\n"
          << "equipedProducts = " << r->equipedProducts << "\nboughtProducts = " << r->boughtProducts << "\n";
    } else if (cmd == "receipts") {
      expect(w, 2, "receipts NAME");
      const auto seen = storage.receiptLog(w[1]);
      if (seen.empty()) out << "no receipts for '" << w[1] << "'\n";
      for (const auto& r : seen)
        out << fmt::format("{:.3f} {} {} from {} on {}\n", r.seenAt, r.receiptId.empty() ? "-" : r.receiptId, r.outcome,
                           r.peer, r.nodeId);
    } else if (cmd == "maintenance") {
      expect(w, 2, "maintenance on|off");
      ServerSettings::setMaintenance(storage, onOff(w[1]));
      show(storage, out);
    } else if (cmd == "kick") {
      expect(w, 2, "kick on|off");
      ServerSettings::setKickStatus(storage, onOff(w[1]));
      show(storage, out);
    } else if (cmd == "min-version") {
      expect(w, 3, "min-version android|ios VERSION");
      ServerSettings::setMinimumVersion(storage, w[1], w[2]);
      show(storage, out);
    } else if (cmd == "room-size") {
      expect(w, 2, "room-size N");
      ServerSettings::setRoomSizeLimit(storage, wholeNumber(w[1], "room-size"));
      show(storage, out);
    } else if (cmd == "credit") {
      return credit(storage, w, out);
    } else if (cmd == "credits") {
      listCredits(storage, w, out);
    } else if (cmd == "show") {
      expect(w, 1, "show");
      show(storage, out);
    } else {
      throw std::invalid_argument("unknown admin command '" + cmd + "'\n" + adminUsage());
    }
    return 0;
  } catch (const std::invalid_argument& e) {
    out << e.what() << (std::string_view(e.what()).ends_with("\n") ? "" : "\n");
    return 2;
  }
}

}  // namespace accountserver
