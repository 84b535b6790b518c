// The seven priorities onto the seven Windows levels.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "rtl/internal/ThreadHost.h"
#include "rtl/win32/Windows.h"

namespace {

using rtl::TThreadPriority;

// Starts a worker that publishes its native id and then spins, sets each priority on it by that id
// from the main thread, and reads the level back through a separately opened handle. The worker
// has to stay alive for the whole loop, so done is set only afterwards.
TEST(Win32ThreadPriority, EachPriorityHasItsWindowsLevel) {
  const struct {
    TThreadPriority Priority;
    int Level;
  } cases[] = {
      {TThreadPriority::tpIdle, -15},        {TThreadPriority::tpLowest, -2},
      {TThreadPriority::tpLower, -1},        {TThreadPriority::tpNormal, 0},
      {TThreadPriority::tpHigher, 1},        {TThreadPriority::tpHighest, 2},
      {TThreadPriority::tpTimeCritical, 15},
  };
  // Zero means that the worker has not published its id yet.
  std::atomic<int> id{0};
  std::atomic<bool> done{false};
  HANDLE handle = nullptr;
  std::thread worker([&] {
    id = rtl::CurrentNativeThreadId();
    while (!done) std::this_thread::yield();
  });
  while (id == 0) std::this_thread::yield();
  handle = OpenThread(THREAD_QUERY_INFORMATION, FALSE, static_cast<DWORD>(id.load()));
  // No early return: the worker must be joined whatever the outcome.
  EXPECT_NE(handle, nullptr);
  if (handle != nullptr) {
    for (const auto& c : cases) {
      rtl::ApplyThreadPriority(id, c.Priority);
      EXPECT_EQ(GetThreadPriority(handle), c.Level) << static_cast<int>(c.Priority);
    }
    CloseHandle(handle);
  }
  // Must come before join: the worker leaves its loop only on this flag.
  done = true;
  worker.join();
}

}  // namespace
