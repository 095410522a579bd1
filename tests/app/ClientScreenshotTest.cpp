// The client program on a virtual display: with --scene demo it draws the engine's demo world,
// and --screenshot writes the last frame it drew.
#include <gtest/gtest.h>

#include "engine/render/Texture.h"
#include "support/Process.h"
#include "support/TestSupport.h"
#include "support/XvfbDisplay.h"

using engine::Bitmap;

namespace {
// Pixels of a region that are brighter than `level` in every channel (text on the panel).
int brightPixels(const Bitmap& b, int x0, int y0, int x1, int y1, int level = 180) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const auto p = b.pixel(x, y);
      n += p[0] > level && p[1] > level && p[2] > level;
    }
  return n;
}
}  // namespace

TEST(ClientScreenshotTest, TheDemoSceneShowsALitWorldAndAPanelWithTwoLines) {
  testdisplay::XvfbDisplay display;
  REQUIRE_DISPLAY(display.ok(), "no virtual display: " << display.error());
  testsupport::TempDir dir;
  const auto shot = dir / "out.png";
  // The GL driver's own allocations at exit are not ours to report.
  testsupport::Process client(testsupport::binDir() / "brakora",
                              {"--scene", "demo", "--data-dir", (dir / "device").string(), "--seconds", "4", "--screenshot",
                               shot.string()},
                              dir / "client.log", {"DISPLAY=" + display.name(), "ASAN_OPTIONS=detect_leaks=0"});
  ASSERT_EQ(client.wait(), 0) << client.log();
  EXPECT_NE(client.log().find("Screenshot written"), std::string::npos);

  const Bitmap b = Bitmap::loadPng(shot);
  ASSERT_EQ(b.width, 1280);
  ASSERT_EQ(b.height, 720);
  const auto sky = b.pixel(40, 200);
  EXPECT_GT(sky[2], 150);
  EXPECT_GT(sky[2], sky[0]) << "a blue sky above the horizon";
  const auto ground = b.pixel(640, 650);
  EXPECT_GT(ground[1], ground[2]) << "a green ground below";
  const auto panel = b.pixel(280, 40);
  EXPECT_LT(panel[0], 70) << "the dark panel at the top";
  EXPECT_GT(brightPixels(b, 440, 40, 840, 90), 200) << "the English line";
  EXPECT_GT(brightPixels(b, 500, 100, 780, 150), 200) << "the Arabic line";
  // The red box: lit faces differ in brightness, so the sun shades the world.
  int reds = 0;
  for (int y = 280; y < 420; ++y)
    for (int x = 420; x < 560; ++x) {
      const auto p = b.pixel(x, y);
      reds += p[0] > 120 && p[1] < 90 && p[2] < 90;
    }
  EXPECT_GT(reds, 1000);
}

TEST(ClientScreenshotTest, AHeadlessClientReportsThatItHasNoFrame) {
  testsupport::TempDir dir;
  testsupport::Process client(testsupport::binDir() / "brakora",
                              {"--headless", "--data-dir", (dir / "device").string(), "--seconds", "0.3",
                               "--screenshot", (dir / "out.png").string()},
                              dir / "client.log");
  EXPECT_EQ(client.wait(), 1);
  EXPECT_NE(client.log().find("No screenshot written"), std::string::npos) << client.log();
  EXPECT_FALSE(std::filesystem::exists(dir / "out.png"));
}
