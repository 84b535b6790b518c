// The hand-over of synchronised calls from worker threads to the main thread, as TThread and the
// main thread's side use it. Used only inside the host layer.
#pragma once

#include <atomic>
#include <chrono>
#include <exception>
#include <functional>

namespace rtl {

class TWakeWord;

// A place in the main thread's queue, which links its entries through them; guarded by the
// queue's lock.
struct TQueueEntry {
  TQueueEntry* Next = nullptr;
  bool Posted = false;  // a call that nobody waits for, owned by the queue
};

// One synchronised call. Each thread owns one and has at most one call under way. The main
// thread and withdrawal change State under the queue's lock; the caller reads it without.
struct TSyncRequest : TQueueEntry {
  enum TState : int { kIdle, kPending, kRunning, kDone, kWithdrawn };

  TWakeWord* Wake = nullptr;  // signalled once State is kDone
  const std::function<void()>* Method = nullptr;
  std::exception_ptr Error;  // what Method threw, for the caller to rethrow
  std::atomic<int> State{kIdle};
};

// Makes the calling thread the main thread unless one has been named already.
void ClaimMainThread();

// Queues the call for the main thread and wakes it; the caller then awaits kDone on its Wake.
void PostSynchronized(TSyncRequest& Request);
// Takes back a call that the main thread has not begun; false when it has begun or run it.
bool WithdrawSynchronized(TSyncRequest& Request);
// Whether the calling thread runs on the processor where the main thread served its last call.
// A thread there that spins for its answer only keeps the main thread from giving it; asleep, it
// lets the main thread run, and is woken wherever the scheduler finds a processor free.
bool SharesProcessorWithMainThread();

// Hands an exception that left a thread's body to the last-resort handler on the main thread.
void PostUnhandledException(std::exception_ptr Error);

// A thread calls it as it ends, after it has marked itself finished. On return the main thread
// touches the thread's request no more, so the thread object may be destroyed once joined.
void NotifyThreadEnded();
unsigned EndedThreadCount();

// ServeSynchronized that returns early once the count of ended threads differs from EndedSeen.
// Reading the count before looking at a thread's state makes waiting for that thread race-free.
int ServeCalls(std::chrono::microseconds Timeout, unsigned EndedSeen);

}  // namespace rtl
