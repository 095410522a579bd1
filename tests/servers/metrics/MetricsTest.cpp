// The metrics page: what a Prometheus scraper reads must be the text format to the letter (one
// HELP and TYPE per family, cumulative buckets that end in +Inf and agree with the count, label
// values escaped), and the HTTP endpoint serves it and nothing else.
#include <gtest/gtest.h>

#include "engine/base/Log.h"
#include "servers/metrics/Metrics.h"
#include "servers/metrics/MetricsServer.h"
#include "support/TestSupport.h"

namespace {

// Compares the whole page as one string, so spacing, number format and order are pinned too:
// families appear in the order they were first registered, not alphabetically.
TEST(MetricsTest, RenderTheTextFormat) {
  metrics::Registry r;
  // Both references are used after further registrations, so the registry must not move a metric
  // once it has handed it out.
  auto& in = r.counter("brakora_bytes_total", "Bytes", {{"direction", "in"}});
  auto& out = r.counter("brakora_bytes_total", "Bytes", {{"direction", "out"}});
  in.add(5);
  out.add(2);
  EXPECT_EQ(&r.counter("brakora_bytes_total", "Bytes", {{"direction", "in"}}), &in) << "one metric per name and labels";
  r.gauge("brakora_rooms", "Rooms now").set(3);
  // The label value holds quotes, a backslash and a real newline; left unescaped, the newline
  // would split the sample over two lines.
  r.gauge("brakora_odd", "Escapes", {{"name", "a \"b\"\\\nc"}}).set(1.5);
  auto& h = r.histogram("brakora_seconds", "Latency", {0.001, 0.01});
  // A bound includes its own value: 0.0005 and 0.001 give 2, 0.002 raises the next bucket to 3,
  // and 0.5 counts only under +Inf, making 4.
  for (double v : {0.0005, 0.001, 0.002, 0.5}) h.observe(v);

  EXPECT_EQ(r.render(),
            "# HELP brakora_bytes_total Bytes\n"
            "# TYPE brakora_bytes_total counter\n"
            "brakora_bytes_total{direction=\"in\"} 5\n"
            "brakora_bytes_total{direction=\"out\"} 2\n"
            "# HELP brakora_rooms Rooms now\n"
            "# TYPE brakora_rooms gauge\n"
            "brakora_rooms 3\n"
            "# HELP brakora_odd Escapes\n"
            "# TYPE brakora_odd gauge\n"
            "brakora_odd{name=\"a \\\"b\\\"\\\\\\nc\"} 1.5\n"
            "# HELP brakora_seconds Latency\n"
            "# TYPE brakora_seconds histogram\n"
            "brakora_seconds_bucket{le=\"0.001\"} 2\n"
            "brakora_seconds_bucket{le=\"0.01\"} 3\n"
            "brakora_seconds_bucket{le=\"+Inf\"} 4\n"
            "brakora_seconds_sum 0.5035\n"
            "brakora_seconds_count 4\n");
}

TEST(MetricsTest, RefuseNamesAndTypesThatWouldBreakThePage) {
  metrics::Registry r;
  r.counter("brakora_x_total", "X");
  EXPECT_THROW(r.gauge("brakora_x_total", "X"), std::invalid_argument) << "one type per name";
  for (const char* bad : {"", "9lives", "has space", "dash-ed"}) EXPECT_THROW(r.counter(bad, "?"), std::invalid_argument) << bad;
  // Refused even on a counter, which has no buckets of its own.
  EXPECT_THROW(r.counter("brakora_y_total", "Y", {{"le", "1"}}), std::invalid_argument) << "le belongs to buckets";
  EXPECT_THROW(r.histogram("brakora_z", "Z", {1, 0.5}), std::invalid_argument) << "bounds must rise";
}

TEST(MetricsTest, TheServerServesThePageAtItsPathOnly) {
  engine::initLogging({});
  metrics::Registry r;
  r.counter("brakora_requests_total", "Requests").add(7);
  // Port 0 lets the system pick a free port, which the requests below read back from the server.
  // The registry is declared first, so it outlives the server.
  metrics::MetricsServer server(r, "127.0.0.1", 0, engine::makeLogger("metrics-test"));
  ASSERT_NE(server.port(), 0);
  // The newline in the search text keeps 7 from matching a longer number such as 70.
  EXPECT_NE(testsupport::httpGet(server.port(), "/metrics").find("brakora_requests_total 7\n"), std::string::npos);
  EXPECT_EQ(testsupport::httpGet(server.port(), "/").find("brakora_requests_total"), std::string::npos);
  // Asking again by the same name reaches the existing counter, so 7 becomes 8.
  r.counter("brakora_requests_total", "Requests").add(1);
  EXPECT_NE(testsupport::httpGet(server.port(), "/metrics?x=1").find("brakora_requests_total 8\n"), std::string::npos)
      << "read fresh at every scrape";
}

}  // namespace
