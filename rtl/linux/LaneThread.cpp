#include "rtl/linux/LaneThread.h"

#include <chrono>
#include <new>

#include "rtl/internal/SpinWait.h"
#include "rtl/internal/Tuning.h"

namespace rtl::posix {

namespace {

using tuning::SpinForBatch;
using tuning::SpinForFetch;

// Waits until Word has been bumped past Seen.
void AwaitBump(TWakeWord& Word, unsigned Seen, std::chrono::microseconds Spin) {
  while (Word.Seen() == Seen) Word.Await(Seen, Spin);
}

}  // namespace

TLaneThread::TLaneThread(THelperThreads& Threads) {
  const unsigned made = FFromLane.Seen();
  FStarted = Threads.Start([this] { Run(); });
  if (FStarted) AwaitBump(FFromLane, made, SpinForFetch);
}

void TLaneThread::End() {
  if (!FStarted) return;
  FEnding = true;
  FToLane.Signal();
}

void TLaneThread::Begin(std::span<const TSearchRec> Entries, std::span<const int> Directories,
                        std::size_t First, std::size_t Stride) {
  FEntries = Entries;
  FDirectories = Directories;
  FFirst = First;
  FStride = Stride;
  FBegunAt = FFromLane.Seen();
  FToLane.Signal();
}

void TLaneThread::Finish() {
  AwaitBump(FFromLane, FBegunAt, SpinForFetch);
}

void TLaneThread::Run() {
  // Made here: the ring is tied to the thread that fetches through it. Without the memory for
  // it, the thread has no lane and is not Ready.
  try {
    FLane = std::make_unique<TBatchLane>();
  } catch (const std::bad_alloc&) {
  }
  unsigned seen = FToLane.Seen();
  FFromLane.Signal();
  for (;;) {
    if (!SpinUntil([&] { return FToLane.Seen() != seen; },
                   std::chrono::steady_clock::now() + SpinForBatch)) {
      FAsleep.store(true, std::memory_order_relaxed);
      AwaitBump(FToLane, seen, std::chrono::microseconds{0});
      FAsleep.store(false, std::memory_order_relaxed);
    }
    seen = FToLane.Seen();
    if (FEnding) return;
    FLane->Fetch(FEntries, FDirectories, FFirst, FStride);
    FFromLane.Signal();
  }
}

}  // namespace rtl::posix
