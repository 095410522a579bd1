// The real client with --lang and --dump-strings: the table it shows after loading.
#include "strings/StringsDump.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/core/Device.h"
#include "strings/zelvan_strings.h"
#include "strings/zelvan_strings_loader.h"
#include "support/Process.h"
#include "support/TestSupport.h"

using strings::zelvan_strings;
using strings::zelvan_strings_loader;

namespace {

struct DumpCase {
  const char* language;
  const char* file;  ///< the shipped translation file the dump must show
  // Expected value of choosenLanguage. It is kept apart from the file because the two can
  // disagree: Czech shows the English texts under the Arabic tag.
  const char* tag;
};

class StringsDumpTestLanguages : public ::testing::TestWithParam<DumpCase> {};

TEST_P(StringsDumpTestLanguages, ClientShowsTheLoadedTable) {
  const auto& c = GetParam();
  testsupport::TempDir dir;
  const auto out = dir / "out.json";
  // Runs the client as a separate process. The one-second limit makes it end by itself so that
  // wait() returns, and its data, dump and log all go to the temporary folder.
  testsupport::Process client(testsupport::binDir() / "brakora",
                              {"--headless", "--seconds", "1", "--lang", c.language, "--dump-strings", out.string(),
                               "--data-dir", (dir / "data").string()},
                              dir / "client.log");
  ASSERT_EQ(client.wait(), 0) << client.log();

  // The ordered variant keeps the keys as they stand in the file; plain nlohmann::json sorts them,
  // and the order checks below would then say nothing about the dump.
  const auto dump = nlohmann::ordered_json::parse(testsupport::readFile(out));
  // One more than the table's keys, for the language tag that comes first.
  ASSERT_EQ(dump.size(), zelvan_strings::kCount + 1);
  EXPECT_EQ(dump.begin().key(), "choosenLanguage");
  EXPECT_EQ(dump["choosenLanguage"], c.tag);

  // Starts with the built-in defaults and takes the shipped file over them, so the expected table
  // is made by the loader's own rules.
  zelvan_strings expected;
  const auto applied =
      zelvan_strings_loader::applyFile(testsupport::readFile(c.file), expected, c.file);  // tests run in the source folder
  ASSERT_TRUE(applied.ok) << applied.failure;
  // Skips the tag, then walks dump and key list in step. The end check is an assertion because the
  // next line dereferences the iterator.
  auto it = std::next(dump.begin());
  for (const auto& e : zelvan_strings::entries()) {
    ASSERT_NE(it, dump.end());
    EXPECT_EQ(it.key(), e.key);
    EXPECT_EQ(it.value().get<std::string>(), expected.*e.field) << e.key;
    ++it;
  }
}

INSTANTIATE_TEST_SUITE_P(StringsDumpTest, StringsDumpTestLanguages,
                         ::testing::Values(DumpCase{"English", "Translation/English", "English"},
                                           DumpCase{"Arabic", "Translation/Arabic", "Arabic"},
                                           DumpCase{"Czech", "Translation/English", "Arabic"}),
                         [](const auto& info) { return std::string(info.param.language); });

// The folder "missing" is never created, so the file cannot be opened; the error has to name the
// path that failed.
TEST(StringsDumpTest, UnwritableFileIsAClearError) {
  testsupport::TempDir dir;
  engine::DeviceOptions o;
  o.dataDir = dir / "data";
  o.manualClock = true;
  engine::Device device(std::move(o));
  try {
    strings::writeStringsDump(device, dir / "missing" / "out.json");
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("missing/out.json"), std::string::npos) << e.what();
  }
  // Values that are not UTF-8 (a translation file may hold anything) do not break the dump.
  zelvan_strings::of(device).priceString = "bad \xff";
  // The byte 0xFF never occurs in valid UTF-8, and a strict dump would throw on it. The replace
  // handler writes U+FFFD instead, which is EF BF BD in UTF-8.
  EXPECT_NE(strings::stringsDumpJson(device).dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace)
                .find("bad \xEF\xBF\xBD"),
            std::string::npos);
}

}  // namespace
