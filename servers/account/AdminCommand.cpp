/*
 * Turns one list of operator words into a change or a printout. runAdminCommand picks a branch by
 * the first word, has expect() check the word count before storage is touched, then calls Storage
 * for players and receipts or ServerSettings for the switches. A branch that changes a switch ends
 * in show(), so the operator sees the resulting settings. The result is 0 when done, 1 when ban,
 * unban or player finds no such name, and 2 for unusable words, which travel as
 * std::invalid_argument to the one catch at the end.
 */
#include "servers/account/AdminCommand.h"

#include <charconv>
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
         "  show                             show every switch\n";
}

namespace {
// The match is exact, so "On" or "1" throws. The word is converted before the setter is entered,
// so a mistyped one leaves the switch as it was.
bool onOff(const std::string& word) {
  if (word == "on") return true;
  if (word == "off") return false;
  throw std::invalid_argument("say on or off, not '" + word + "'");
}

void show(Storage& storage, std::ostream& out) {
  // Loads the settings again instead of echoing the operator's words, so the printout after a
  // change comes from storage.
  const auto s = ServerSettings::load(storage);
  out << "maintenance = " << (s.maintenance ? "on" : "off") << "\n"
      << "kick = " << (s.kickStatus ? "on" : "off") << "\n"
      << "min-version android = " << s.appVersionAndroid << "\n"
      << "min-version ios = " << s.appVersioniOS << "\n"
      << "room-size = " << s.maxNumOfPlayerInRoom << "\n";
}

// The count includes the command word itself: "min-version android 1.2" is 3 words. A name with a
// space in it must arrive as one element.
void expect(const std::vector<std::string>& w, size_t count, const char* form) {
  if (w.size() != count) throw std::invalid_argument(std::string("usage: ") + form);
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
      // An empty log is an answer, not an error, so the exit code stays 0.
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
      int64_t n = 0;
      // from_chars stops at the first character it cannot use, so both tests below are needed:
      // "12x" parses as 12 but leaves end at the x, while an empty word or a number too big for
      // int64_t sets ec.
      const auto [end, ec] = std::from_chars(w[1].data(), w[1].data() + w[1].size(), n);
      if (ec != std::errc() || end != w[1].data() + w[1].size())
        throw std::invalid_argument("room-size takes a whole number, not '" + w[1] + "'");
      ServerSettings::setRoomSizeLimit(storage, n);
      show(storage, out);
    } else if (cmd == "show") {
      expect(w, 1, "show");
      show(storage, out);
    } else {
      throw std::invalid_argument("unknown admin command '" + cmd + "'\n" + adminUsage());
    }
    return 0;
  } catch (const std::invalid_argument& e) {
    // The usage text brings its own line end and the short messages do not, so one is added where
    // it is missing. Exceptions of other types pass through to the caller.
    out << e.what() << (std::string_view(e.what()).ends_with("\n") ? "" : "\n");
    return 2;
  }
}

}  // namespace accountserver
