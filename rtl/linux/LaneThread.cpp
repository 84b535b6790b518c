#include "rtl/linux/LaneThread.h"

#include <pthread.h>

#include <chrono>
#include <new>

#include "rtl/internal/SpinWait.h"
#include "rtl/internal/ThreadHost.h"
#include "rtl/posix/NiceLevel.h"

namespace rtl::posix {

namespace {

// A lane waits for the next batch while the walk lists a directory, which takes some tens of
// microseconds; a fetch takes about as long. Spinning that long saves falling asleep between
// batches, and then the thread sleeps, so that a paused or finished walk costs nothing.
constexpr std::chrono::microseconds SpinForBatch{50};
constexpr std::chrono::microseconds SpinForFetch{200};

// Waits until Word has been bumped past Seen.
void AwaitBump(TWakeWord& Word, unsigned Seen, std::chrono::microseconds Spin) {
  while (Word.Seen() == Seen) Word.Await(Seen, Spin);
}

}  // namespace

TLaneThread::TLaneThread() {
  const unsigned made = FFromLane.Seen();
  FThread = std::thread([this] { Run(); });
  AwaitBump(FFromLane, made, SpinForFetch);
}

TLaneThread::~TLaneThread() {
  FEnding = true;
  FToLane.Signal();
  FThread.join();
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

void TLaneThread::SetNice(int Level) const {
  SetNiceLevel(FNativeId, Level);
}

void TLaneThread::Run() {
  // Made here: the ring is tied to the thread that fetches through it. Without the memory for
  // it, the thread has no lane and is not Ready.
  try {
    FLane = std::make_unique<TBatchLane>();
  } catch (const std::bad_alloc&) {
  }
  FNativeId = CurrentNativeThreadId();
  // So that a look at the process's threads tells what this one does.
  pthread_setname_np(pthread_self(), ThreadName);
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
