// A real event loop for the window tests, so that worker threads' synchronised calls are served
// the way the program serves them. (QTest::qWait and the QTRY_ macros sleep between rounds of
// event processing and starve those calls.)
#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace window_testing {

// Runs the loop until Done holds, checked after every round of events, or Timeout has passed.
// Returns whether Done held.
bool RunUntil(const std::function<bool()>& Done,
              std::chrono::milliseconds Timeout = std::chrono::seconds(10));

// Runs the loop for Duration, to see that nothing more arrives.
void RunFor(std::chrono::milliseconds Duration);

// What the last-resort handler made of an exception: the text of the error box it showed, and
// the loop's exit code (-1 if it did not end within its time).
struct TLastResort {
  int ExitCode = 0;
  std::string Shown;
};

// Runs a loop in which Cause runs first and lets an exception escape somewhere; closes the error
// box that appears, keeping its text, until the loop ends.
TLastResort RunUntilLastResort(const std::function<void()>& Cause,
                               std::chrono::milliseconds Timeout = std::chrono::seconds(10));

}  // namespace window_testing
