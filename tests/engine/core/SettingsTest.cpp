// Stored settings: round trip through the file, types, and damaged files.
#include <gtest/gtest.h>

#include <limits>

#include "engine/base/Log.h"
#include "engine/core/Settings.h"
#include "support/TestSupport.h"

namespace {

// Writes settings to a JSON file in a temporary directory and reads them back through a second
// Settings object on the same file, so that what is checked has passed through the disk. The other
// tests look at one key under two types, at contents that cannot be read, and at numbers JSON
// cannot hold. The tests share only the fixture's directory, logger and path, which are made anew
// for each test, so each one starts without a settings file.
class SettingsTest : public ::testing::Test {
 protected:
  testsupport::TempDir dir{"brakora-settings"};
  std::shared_ptr<spdlog::logger> log = engine::makeLogger("settings-test");
  // Built from dir, so it must stay declared after it: members are initialised in order of
  // declaration.
  std::filesystem::path file = dir / "settings.json";
};

TEST_F(SettingsTest, ValuesSurviveASaveAndAFreshLoad) {
  {
    engine::Settings s(file, *log);
    s.setInt("skipTut", 1);
    s.setFloat("fuel_2-1-1-3", 123.456f);
    s.setString("UserName", "cipher+text/==");
    s.setString("empty", "");
    s.setString("arabic", "\xd8\xb3\xd9\x84\xd8\xa7\xd9\x85");
    s.setInt("gone", 5);
    // Set and deleted before the save, so the key must not reach the file.
    s.deleteKey("gone");
    ASSERT_TRUE(s.save());
  }
  engine::Settings s(file, *log);
  EXPECT_EQ(s.getInt("skipTut"), 1);
  EXPECT_FLOAT_EQ(s.getFloat("fuel_2-1-1-3"), 123.456f);
  EXPECT_EQ(s.getString("UserName"), "cipher+text/==");
  EXPECT_TRUE(s.hasKey("empty"));
  // An empty string is a stored value. The fallback is for keys that are absent or of another
  // type.
  EXPECT_EQ(s.getString("empty", "fallback"), "");
  EXPECT_EQ(s.getString("arabic"), "\xd8\xb3\xd9\x84\xd8\xa7\xd9\x85");
  EXPECT_FALSE(s.hasKey("gone"));
  // No temporary file may be left beside the real one after a save.
  EXPECT_FALSE(std::filesystem::exists(file.string() + ".tmp"));
}

TEST_F(SettingsTest, AKeyOfAnotherTypeAnswersTheDefault) {
  engine::Settings s(file, *log);
  s.setString("x", "12");
  // The text "12" is not parsed into a number; the type it was stored with decides.
  EXPECT_EQ(s.getInt("x", -1), -1);
  EXPECT_FLOAT_EQ(s.getFloat("x", 2.5f), 2.5f);
  s.setInt("x", 7);  // a new type replaces the old one
  EXPECT_EQ(s.getInt("x"), 7);
  EXPECT_EQ(s.getString("x", "none"), "none");
}

TEST_F(SettingsTest, DamagedFilesAreReportedAndReadAsEmpty) {
  {
    engine::Settings s(file, *log);
    s.setInt("a", 1);
    s.setString("b", "text");
    ASSERT_TRUE(s.save());
  }
  const std::string good = testsupport::readFile(file);
  // The third content gives its length, 4 leading bytes plus the 7 of "garbage", because it starts
  // with zero bytes that would otherwise end the string at once.
  const std::string damaged[] = {
      good.substr(0, good.size() / 2),  // truncated
      "",                               // empty
      std::string("\0\0\0\x01garbage", 11),
      R"({"version":1,"values":{"a":{"q":1}}})",  // unknown type
      R"({"version":1,"values":[1,2]})",
      R"({"version":1,"values":{"a":{"i":"not a number"}}})",
  };
  for (const auto& content : damaged) {
    testsupport::writeFile(file, content);
    // The capture starts before the Settings object exists, so it also catches what is logged
    // while the file is loaded.
    engine::LogCapture capture(*log);
    engine::Settings s(file, *log);
    EXPECT_FALSE(s.hasKey("a"));
    EXPECT_TRUE(capture.contains("unreadable")) << "content: " << content.size() << " bytes";
    // And it can be written again.
    s.setInt("a", 2);
    EXPECT_TRUE(s.save());
    // A new object reads the value, so 2 must have come from the file and not from the memory of
    // s.
    EXPECT_EQ(engine::Settings(file, *log).getInt("a"), 2);
  }
}

TEST_F(SettingsTest, ANumberThatIsNoNumberIsRefusedSoTheFileStaysReadable) {
  {
    engine::Settings s(file, *log);
    s.setString("UserName", "kept");
    s.setFloat("gripRear", 0.4f);
    // JSON has no notation for NaN or infinity. Each refused value must leave the earlier 0.4 in
    // place.
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
      s.setFloat("gripRear", bad);
    ASSERT_TRUE(s.save());
  }
  engine::Settings s(file, *log);
  EXPECT_EQ(s.getString("UserName"), "kept") << "nothing else is lost";
  EXPECT_FLOAT_EQ(s.getFloat("gripRear"), 0.4f);
}

}  // namespace
