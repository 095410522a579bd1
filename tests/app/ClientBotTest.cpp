// The `--bot` script parser: each of our scripts with its argument, and the scripts it refuses
// with an error that names what was given and what is known.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "app/ClientBot.h"

namespace {

using app::ClientBot;

// Runs script texts through ClientBot::parse and checks both sides of its rule: a known action
// comes back with its argument, and other text throws std::invalid_argument. An action either
// requires an argument after the colon or takes none, in which case the argument comes back empty.
// Arguments are compared byte for byte, so text outside ASCII has to pass through unchanged.
TEST(ClientBotTest, OurScriptsParseIntoTheirActionAndArgument) {
  struct Case {
    const char* text;
    const char* action;
    const char* argument;
  };
  for (const Case c : {Case{"claim:Sami", "claim", "Sami"},
                       {"choose-room:Dunes", "choose-room", "Dunes"},
                       {"shop:3-6-2-20", "shop", "3-6-2-20"},
                       {"kick:Sami", "kick", "Sami"},
                       {"chat:see you at 9:30", "chat", "see you at 9:30"},  // only the first colon splits
                       {"chat:\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7", "chat", "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7"},
                       {"buy-rubies:100diamonds", "buy-rubies", "100diamonds"},
                       {"nearest-room", "nearest-room", ""},
                       {"drive", "drive", ""},
                       {"walk", "walk", ""},
                       {"refuel", "refuel", ""},
                       {"ruby-store", "ruby-store", ""},
                       {"back-to-menu", "back-to-menu", ""}}) {
    SCOPED_TRACE(c.text);
    const ClientBot::Script s = ClientBot::parse(c.text);
    EXPECT_EQ(s.action, c.action);
    EXPECT_EQ(s.argument, c.argument);
  }
}

TEST(ClientBotTest, OtherScriptsAreRefusedNamingWhatWasGivenAndWhatIsKnown) {
  // Matching is exact: capitals and a leading space are refused. An action that needs an argument
  // fails without a colon and also with nothing after it, and one that takes none refuses even a
  // bare colon, as in "nearest-room:".
  for (const char* text : {"", "fly", "Claim:Sami", "claim", "claim:", "kick:", "chat:", "drive:fast",
                           "nearest-room:", "back-to-menu:now", "buy-rubies", "buy-rubies:lots", " drive"}) {
    SCOPED_TRACE(std::string("'") + text + "'");
    try {
      ClientBot::parse(text);
      // Reached only when parse returns without throwing.
      ADD_FAILURE() << "accepted";
    } catch (const std::invalid_argument& e) {
      const std::string message = e.what();
      // The quotes are part of the search, so the empty script must still show up as ''.
      EXPECT_NE(message.find(std::string("'") + text + "'"), std::string::npos) << message;
      EXPECT_NE(message.find("claim:NAME"), std::string::npos) << message;
      EXPECT_NE(message.find("100diamonds"), std::string::npos) << "the ruby packs are listed: " << message;
    }
  }
}

}  // namespace
