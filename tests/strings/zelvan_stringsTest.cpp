#include "strings/zelvan_strings.h"

#include <gtest/gtest.h>

#include "DisplayForm.h"
#include "engine/core/Device.h"
#include "platform/text/ArabicShaper.h"
#include "support/TestSupport.h"

using platform::text::ArabicShaper;
using strings::zelvan_strings;

namespace {

struct DefaultCase {
  const char* key;
  std::string stored;  ///< what the table must hold before any file is applied
};

class zelvan_stringsTestDefaults : public ::testing::TestWithParam<DefaultCase> {};

TEST_P(zelvan_stringsTestDefaults, StoredInDisplayForm) {
  zelvan_strings table;
  const auto* value = table.find(GetParam().key);
  ASSERT_NE(value, nullptr) << GetParam().key;
  EXPECT_EQ(*value, GetParam().stored) << GetParam().key;
}

INSTANTIATE_TEST_SUITE_P(
    zelvan_stringsTest, zelvan_stringsTestDefaults,
    ::testing::Values(
        // Arabic defaults go through the line-by-line reshape, spaces kept where they were
        DefaultCase{"priceString", ArabicShaper::reshapeSentence("السعر")},
        DefaultCase{"buyString", ArabicShaper::reshapeSentence("شراء؟ ")},
        DefaultCase{"noString", ArabicShaper::reshapeSentence(" لا ")},
        DefaultCase{"buyCharClothesPopUpTitleString", ArabicShaper::reshapeSentence("محل الملابس  ")},
        DefaultCase{"coinsString", ArabicShaper::reshapeSentence(" ﻣﻦ ﺍﻟذهب ")},
        DefaultCase{"youGotKickedBy", ArabicShaper::reshapeSentence(" عفواً لقد تم طردك من قبل ")},
        DefaultCase{"alking", ArabicShaper::reshapeSentence("الكنق")},
        DefaultCase{"top", ArabicShaper::reshapeSentence("فنايل")},
        DefaultCase{"signUp", ArabicShaper::reshapeSentence("تسجيل الدخول")},
        DefaultCase{"login", ArabicShaper::reshapeSentence("تسجيل الدخول")},
        DefaultCase{"seatOccupied", ArabicShaper::reshapeSentence("مفاتيح الخريطه")},
        DefaultCase{"playersList", ArabicShaper::reshapeSentence("شباشب")},
        DefaultCase{"unsupportedDeviceDescriptionText",
                    ArabicShaper::reshapeSentence("لقد تم حظر حسابك, لا يمكنك تسجيل الدخول حالياً")},
        // the registration tip takes the whole-string fix instead
        DefaultCase{"registrationTip",
                    ArabicShaper::fix(" * اسم المستخدم يجب ان يتكون من ١٢ خانة و يحتوي على حروف وارقام انجليزيه فقط")},
        // Latin texts through the reshape come out as written
        DefaultCase{"visitBrakoraOn", "VISIT BRAKORA ON"},
        DefaultCase{"gameName", "Brakora "},
        // car makes and models and the NY hat: stored as they stand
        DefaultCase{"toyota", "Toyota"},
        DefaultCase{"toyotaHilux1990_2", " Hilux"},
        DefaultCase{"gt862013_14", "GT86 ハチロク"},
        DefaultCase{"MountainRaptor2018_29", "Raptor"},
        DefaultCase{"blackNyBaseballHat", "NY"},
        // blanks stay blanks
        DefaultCase{"skip", " "},
        DefaultCase{"tutorialCardThreeTitle", "  "}),
    [](const auto& info) { return std::string(info.param.key); });

TEST(zelvan_stringsTest, KeysAreTheFixedListInDeclarationOrder) {
  const auto& e = zelvan_strings::entries();
  ASSERT_EQ(e.size(), 302u);
  EXPECT_EQ(e.front().key, "priceString");
  EXPECT_EQ(e[89].key, "alking");           // the last interface text
  EXPECT_EQ(e[90].key, "bottom");           // clothing starts at 91
  EXPECT_EQ(e[188].key, "car");             // cars start at 189
  EXPECT_EQ(e[250].key, "signUp");          // account texts start at 251
  EXPECT_EQ(e[258].key, "usernameRules");
  EXPECT_EQ(e[300].key, "tutorialCardThreeDescription");  // the tutorial's texts end the first list
  EXPECT_EQ(e.back().key, "quitGameQuestionString");
  // Each entry's field is its own: writing through one key changes that field only.
  zelvan_strings table;
  for (const auto& entry : e) {
    ASSERT_TRUE(table.set(entry.key, std::string("v:") + std::string(entry.key)));
    EXPECT_EQ(table.*entry.field, std::string("v:") + std::string(entry.key));
  }
  EXPECT_EQ(table.priceString, "v:priceString");
  EXPECT_EQ(table.tutorialCardThreeDescription, "v:tutorialCardThreeDescription");
}

TEST(zelvan_stringsTest, NoDefaultLeftUnshaped) {
  // Every Arabic default is stored joined: no base Arabic letter survives in the table.
  zelvan_strings table;
  for (const auto& entry : zelvan_strings::entries()) {
    EXPECT_FALSE(hasUnshapedArabicLetter(table.*entry.field)) << entry.key << " is not shaped";
  }
}

TEST(zelvan_stringsTest, WriteByKeyIsExactAndCaseSensitive) {
  zelvan_strings table;
  const std::string before = table.priceString;
  EXPECT_FALSE(table.set("PriceString", "x"));
  EXPECT_FALSE(table.set("priceString ", "x"));
  EXPECT_FALSE(table.set("", "x"));
  EXPECT_EQ(table.priceString, before);
  EXPECT_EQ(table.find("nope"), nullptr);
  EXPECT_TRUE(table.set("priceString", "Price"));
  EXPECT_EQ(*table.find("priceString"), "Price");
}

TEST(zelvan_stringsTest, EachDeviceHasItsOwnTable) {
  testsupport::TempDir dir;
  engine::DeviceOptions a, b;
  a.dataDir = dir / "a", b.dataDir = dir / "b";
  a.manualClock = b.manualClock = true;
  engine::Device one(std::move(a)), two(std::move(b));
  zelvan_strings::of(one).priceString = "Price";
  EXPECT_EQ(zelvan_strings::of(two).priceString, ArabicShaper::reshapeSentence("السعر"));
  engine::DeviceScope scope(one);
  EXPECT_EQ(zelvan_strings::current().priceString, "Price");
}

}  // namespace
