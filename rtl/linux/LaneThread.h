// A thread that fetches one lane's share of each batch, so that a batch's files are opened and
// read on several processors at once: most of a content search goes to the kernel opening files
// and copying them out of the page cache, which one thread does one file after another. It is one
// of the batch's helper threads, whose priority follows the fetching thread's.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <span>

#include "rtl/SearchRec.h"
#include "rtl/internal/HelperThreads.h"
#include "rtl/internal/WakeWord.h"
#include "rtl/linux/BatchLane.h"

namespace rtl::posix {

class TLaneThread {
 public:
  // What the host's tools (top, ps, a debugger) show for such a thread.
  static constexpr const char* ThreadName = "kvn-reader";

  // Starts the thread among Threads, and returns once it has made its lane; Ready() then says
  // whether the lane can fetch. It runs until End, and Threads must have been joined before it
  // is destroyed.
  explicit TLaneThread(THelperThreads& Threads);
  void End();
  TLaneThread(const TLaneThread&) = delete;
  TLaneThread& operator=(const TLaneThread&) = delete;

  bool Ready() const { return FLane != nullptr && FLane->Ready(); }
  // Starts the lane's fetch of Entries (see TBatchLane::Fetch). Both spans must stay as they are
  // until Finish has returned.
  void Begin(std::span<const TSearchRec> Entries, std::span<const int> Directories,
             std::size_t First, std::size_t Stride);
  // Waits until the fetch that Begin started is done; the lane may then be read.
  void Finish();
  const TBatchLane& Lane() const { return *FLane; }
  // Whether the thread has fallen asleep waiting for a fetch, so that one begun now waits for it
  // to wake. Only a hint: it may fall asleep or wake just after.
  bool Asleep() const { return FAsleep.load(std::memory_order_relaxed); }

 private:
  void Run();

  // Bumped for each fetch begun, and to end the thread.
  TWakeWord FToLane;
  // Bumped once the lane is made, and for each fetch done.
  TWakeWord FFromLane;
  unsigned FBegunAt = 0;
  std::span<const TSearchRec> FEntries;
  std::span<const int> FDirectories;
  std::size_t FFirst = 0;
  std::size_t FStride = 1;
  bool FEnding = false;
  std::atomic<bool> FAsleep{false};
  bool FStarted = false;
  std::unique_ptr<TBatchLane> FLane;
};

}  // namespace rtl::posix
