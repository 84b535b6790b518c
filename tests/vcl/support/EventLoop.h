// A real event loop for the window tests, so that worker threads' synchronised calls are served
// the way the program serves them. (QTest::qWait and the QTRY_ macros sleep between rounds of
// event processing and starve those calls.)
#pragma once

#include <chrono>
#include <functional>

namespace window_testing {

// Runs the loop until Done holds, checked after every round of events, or Timeout has passed.
// Returns whether Done held.
bool RunUntil(const std::function<bool()>& Done,
              std::chrono::milliseconds Timeout = std::chrono::seconds(10));

// Runs the loop for Duration, to see that nothing more arrives.
void RunFor(std::chrono::milliseconds Duration);

}  // namespace window_testing
