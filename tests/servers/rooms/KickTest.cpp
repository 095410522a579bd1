// The kick on the room service's side, on the service's own clock (stepped by hand here): the
// kicked member is out of the room whatever its device does, may not come back into that room
// until the cool-down has passed, and its kicker may not kick again before then; nobody kicks in
// another's name, and a name change or a new connection does not reset the rules.
#include <gtest/gtest.h>

#include "support/RawPeer.h"
#include "servers/rooms/Kicks.h"
#include "support/RoomsHarness.h"

using namespace realtimetest;
namespace pr = realtime::protocol;

class KickTest : public ::testing::Test {
 protected:
  KickTest() {
    h.server().setClock([this] { return serverNow; });
  }
  // Ann makes the room, the others join it.
  void fill(const std::vector<Phone*>& phones) {
    h.createRoom(*phones.front(), "Zelvan 9");
    for (size_t i = 1; i < phones.size(); ++i) h.joinRoom(*phones[i], "Zelvan 9");
    ASSERT_TRUE(allSee(phones, phones.size()) || h.until([&] { return allSee(phones, phones.size()); }));
  }
  int32_t actor(Phone& p) { return p.rt().localActorId(); }

  RoomsHarness h;
  double serverNow = 1000;  ///< s
};

TEST_F(KickTest, TheKickedMemberIsOutAndMayNotComeBackUntilTheCoolDownHasPassed) {
  Phone& ann = h.addPhone("ann");
  Phone& bob = h.addPhone("bob");
  Phone& cid = h.addPhone("cid");
  for (Phone* p : {&ann, &bob, &cid}) h.connect(*p);
  fill({&ann, &bob, &cid});
  const int32_t bobActor = actor(bob);
  ASSERT_TRUE(ann.rt().kickPlayer(bobActor));
  ASSERT_TRUE(h.until([&] { return bob.reports.has("kicked by 1 ann"); }));
  EXPECT_FALSE(bob.rt().inRoom());
  EXPECT_TRUE(bob.reports.has("leftRoom"));
  ASSERT_TRUE(h.until([&] { return allSee({&ann, &cid}, 2); }));
  EXPECT_TRUE(cid.reports.has("playerLeft " + std::to_string(bobActor) + " bob"));
  EXPECT_EQ(h.server().stats().kicks, 1u);

  // Back in the lobby, by name and at random: refused while the cool-down runs.
  h.joinLobby(bob);
  bob.reports.clear();
  serverNow += 149;
  ASSERT_TRUE(bob.rt().joinRoom("Zelvan 9"));
  ASSERT_TRUE(h.until([&] { return bob.reports.has("joinRoomFailed KickedFromRoom"); }));
  ASSERT_TRUE(bob.rt().joinRandomRoom());
  ASSERT_TRUE(h.until([&] { return bob.reports.has("joinRandomFailed NoMatchFound"); })) << "the only room is his old one";

  // The same name on a new connection is the same player.
  h.removePhone(bob);
  Phone& bobAgain = h.addPhone("bob");
  h.connect(bobAgain);
  ASSERT_TRUE(bobAgain.rt().joinRoom("Zelvan 9"));
  ASSERT_TRUE(h.until([&] { return bobAgain.reports.has("joinRoomFailed KickedFromRoom"); }));

  serverNow += 1;  // 150 s after the kick
  h.joinRoom(bobAgain, "Zelvan 9");
  EXPECT_TRUE(h.until([&] { return allSee({&ann, &cid, &bobAgain}, 3); }));
}

TEST_F(KickTest, AKickerMayNotKickAgainBeforeTheCoolDownWhateverNameOrConnectionItTakes) {
  Phone& ann = h.addPhone("ann");
  Phone& bob = h.addPhone("bob");
  Phone& cid = h.addPhone("cid");
  Phone& dee = h.addPhone("dee");
  for (Phone* p : {&ann, &bob, &cid, &dee}) h.connect(*p);
  fill({&ann, &bob, &cid, &dee});
  ASSERT_TRUE(ann.rt().kickPlayer(actor(bob)));
  ASSERT_TRUE(h.until([&] { return bob.reports.has("kicked by 1 ann"); }));

  serverNow += 100;
  ASSERT_TRUE(ann.rt().kickPlayer(actor(cid)));
  ASSERT_TRUE(h.until([&] { return ann.reports.has("kickFailed KickCooldown"); }));
  // A new name within the same connection changes nothing (the service refuses it: the name is
  // the identity ticket's).
  ann.rt().setNickname("anna");
  ann.reports.clear();
  ASSERT_TRUE(ann.rt().kickPlayer(actor(cid)));
  ASSERT_TRUE(h.until([&] { return ann.reports.has("kickFailed KickCooldown"); }));
  h.stepFor(10);
  EXPECT_TRUE(cid.rt().inRoom());
  EXPECT_FALSE(cid.reports.has("kicked by 1 anna"));
  // Nor does coming back on a new connection under the name she kicked with.
  Phone& annAgain = h.addPhone("ann");
  h.connect(annAgain);
  h.joinRoom(annAgain, "Zelvan 9");
  ASSERT_TRUE(annAgain.rt().kickPlayer(actor(cid)));
  ASSERT_TRUE(h.until([&] { return annAgain.reports.has("kickFailed KickCooldown"); }));

  // Someone else may kick meanwhile; Ann again once the cool-down has passed.
  ASSERT_TRUE(dee.rt().kickPlayer(actor(cid)));
  ASSERT_TRUE(h.until([&] { return cid.reports.has("kicked by 4 dee"); }));
  serverNow += 50;
  ASSERT_TRUE(ann.rt().kickPlayer(actor(dee)));
  EXPECT_TRUE(h.until([&] { return dee.reports.has("kicked by 1 ann"); }));
}

TEST_F(KickTest, AKickNamesOnlyItsTargetAndOnlyAMemberOfTheKickersRoomCanBeKicked) {
  Phone& ann = h.addPhone("ann");
  Phone& bob = h.addPhone("bob");
  Phone& eve = h.addPhone("eve");  // in another room
  for (Phone* p : {&ann, &bob, &eve}) h.connect(*p);
  fill({&ann, &bob});
  h.createRoom(eve, "Zelvan 10");

  RawPeer raw(h.port());
  ASSERT_TRUE(h.until([&] { raw.pump(); return raw.connected; }));
  raw.send(pr::Hello{.appVersion = "4.2", .nickname = "mal", .ticket = RoomsHarness::ticketFor("mal")});
  raw.send(pr::JoinRoom{.name = "Zelvan 9", .playerProperties = {}});
  ASSERT_TRUE(h.until([&] { raw.pump(); return !raw.all<pr::RoomJoined>().empty(); }));
  const int32_t malActor = raw.all<pr::RoomJoined>().front().localActor;

  struct Case {
    const char* what;
    int32_t target;
    pr::Reason reason;
  };
  const Case cases[] = {
      {"itself", malActor, pr::Reason::NotAllowed},
      {"an actor nobody in the room has", 7, pr::Reason::NotAllowed},
      {"an actor far beyond", 999, pr::Reason::NotAllowed},
  };
  for (const Case& c : cases) {
    raw.send(pr::KickPlayer{.targetActor = c.target});
    EXPECT_TRUE(h.until([&] { raw.pump(); return raw.refused(pr::MessageType::KickPlayer, c.reason); })) << c.what;
    raw.received.clear();
  }
  EXPECT_TRUE(eve.rt().inRoom());
  // The kick of a member goes through with the true kicker's name, whatever the peer calls itself
  // elsewhere: the kicked player hears "mal", the sender as the service knows it.
  raw.send(pr::KickPlayer{.targetActor = actor(bob)});
  ASSERT_TRUE(h.until([&] { return bob.reports.has("kicked by " + std::to_string(malActor) + " mal"); }));

  // Outside a room there is nobody to kick.
  RawPeer lone(h.port());
  ASSERT_TRUE(h.until([&] { lone.pump(); return lone.connected; }));
  lone.send(pr::Hello{.appVersion = "4.2", .nickname = "lone", .ticket = RoomsHarness::ticketFor("lone")});
  lone.send(pr::KickPlayer{.targetActor = 1});
  EXPECT_TRUE(h.until([&] { lone.pump(); return lone.refused(pr::MessageType::KickPlayer, pr::Reason::NotInRoom); }));
}

TEST_F(KickTest, TheBooksEntriesExpireWithTheCoolDownAndALaterKickKeepsItsOwn) {
  roomserver::Kicks kicks(150);
  const std::vector<std::string> ann{"session:1", "name:ann"}, bob{"session:2", "name:bob"};
  kicks.record(ann, "room", bob, 0);
  EXPECT_EQ(kicks.waitBeforeKicking(ann, 0), 150);
  EXPECT_EQ(kicks.waitBeforeKicking(std::vector<std::string>{"name:ann"}, 100), 50) << "any identity counts";
  EXPECT_TRUE(kicks.shutOut("room", std::vector<std::string>{"name:bob"}, 149.9));
  EXPECT_FALSE(kicks.shutOut("other room", bob, 10));
  EXPECT_FALSE(kicks.shutOut("room", bob, 150));
  EXPECT_EQ(kicks.waitBeforeKicking(ann, 150), 0);
  // Bob kicked out again later: the old entry's expiry leaves the new one.
  kicks.record(std::vector<std::string>{"name:cid"}, "room", bob, 100);
  kicks.record(std::vector<std::string>{"name:dee"}, "room", std::vector<std::string>{"name:x"}, 160);
  EXPECT_TRUE(kicks.shutOut("room", bob, 200));
  kicks.record(std::vector<std::string>{"name:eve"}, "room", std::vector<std::string>{"name:y"}, 400);
  EXPECT_FALSE(kicks.shutOut("room", bob, 400));
  EXPECT_EQ(kicks.entries(), 2u) << "only the last kick's entries remain";
}
