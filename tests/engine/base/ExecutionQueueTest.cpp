// The main-thread queue: actions run in order, those queued while it runs included, and an error
// in one does not stop the rest.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/base/ExecutionQueue.h"

namespace {

TEST(ExecutionQueueTest, RunsInOrderIncludingActionsQueuedWhileRunningAndSurvivesErrors) {
  engine::ExecutionQueue q;
  std::vector<int> order;
  q.enqueue([&] { order.push_back(1); q.enqueue([&] { order.push_back(3); }); });
  q.enqueue([&] { throw std::runtime_error("bad"); });
  q.enqueue([&] { order.push_back(2); });
  std::vector<std::string> errors;
  EXPECT_EQ(q.runAll([&](const std::exception& e) { errors.push_back(e.what()); }), 4u);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(errors, (std::vector<std::string>{"bad"}));
}


}  // namespace
