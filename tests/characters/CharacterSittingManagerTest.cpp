// Resting on the ground on a headless device: the sit button sits only a standing avatar down,
// the pose button cycles the three poses (the first press after sitting shows the first pose
// again), and the stand button gets only a resting avatar up.
#include <gtest/gtest.h>

#include "AvatarFixture.h"
#include "characters/CharacterSittingManager.h"

namespace {

using characters::CharacterSittingManager;
using characters::TarvexCharacter;

class CharacterSittingManagerTest : public avatartest::AvatarFixture {
 protected:
  void SetUp() override {
    AvatarFixture::SetUp();
    sitting = world().createObject("Sitting")->addComponent<CharacterSittingManager>();
  }
  bool shows(const char* pose) const { return animator->getBool(pose); }
  CharacterSittingManager* sitting = nullptr;
};

TEST_F(CharacterSittingManagerTest, SitCyclesThePosesAndStandsUp) {
  // Walking, the sit button does nothing.
  push(0, 0.5f);
  seconds(0.5f);
  sitting->sitGuiEvent();
  EXPECT_EQ(avatar->STATE, TarvexCharacter::CHARACTER_ON_FOOT_STATE);
  release();
  seconds(1);
  sitting->sitGuiEvent();
  EXPECT_EQ(avatar->STATE, TarvexCharacter::CHARACTER_RELAXING_STATE);
  EXPECT_TRUE(shows("sitting_idle_1"));
  // Counter 0 -> 1 shows the first pose again, then 2, 3 and round to 1.
  for (const char* pose : {"sitting_idle_1", "sitting_idle_2", "Male_Sitting_Pose", "sitting_idle_1"}) {
    sitting->shuffleSitGuiEvent();
    EXPECT_TRUE(shows(pose)) << pose << " at " << int(sitting->currentSitPosistion);
  }
  sitting->standGuiEvent();
  EXPECT_EQ(avatar->STATE, TarvexCharacter::CHARACTER_ON_FOOT_STATE);
  EXPECT_TRUE(shows("idle"));
  // After a stand the counter is 1: the next pose is the second.
  seconds(1);
  sitting->sitGuiEvent();
  sitting->shuffleSitGuiEvent();
  EXPECT_TRUE(shows("sitting_idle_2"));
  // Standing is for a resting avatar only.
  avatar->STATE = TarvexCharacter::CHARACTER_PASSENGER_STATE;
  sitting->standGuiEvent();
  EXPECT_EQ(avatar->STATE, TarvexCharacter::CHARACTER_PASSENGER_STATE);
}

}  // namespace
