#include "rtl/MainThread.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "rtl/internal/ReleasedThreads.h"
#include "rtl/internal/SpinWait.h"
#include "rtl/internal/SyncQueue.h"
#include "rtl/internal/ThreadHost.h"
#include "rtl/internal/Tuning.h"
#include "rtl/internal/WakeWord.h"

namespace rtl {

namespace {

using TClock = std::chrono::steady_clock;

struct TPostedCall : TQueueEntry {
  explicit TPostedCall(std::function<void()> Value) : Call(std::move(Value)) { Posted = true; }
  std::function<void()> Call;
};

using THook = std::shared_ptr<const std::function<void()>>;

// What a worker touches to hand over a call, and the main thread to take it: kept to one cache
// line, since each line that passes between the two processors costs about as much as the rest
// of the hand-over.
struct alignas(64) THandOver {
  std::mutex Lock;
  // Written under Lock; Head is also read without it by the spinning main thread.
  std::atomic<TQueueEntry*> Head{nullptr};
  TQueueEntry* Tail = nullptr;
  // Where the last call came from; only whether to spin depends on it, so a stale value costs
  // time, never a call.
  std::atomic<int> CallerProcessor{-1};
  bool MainSleeping = false;
  // The hook has been called and its wake-up has not been served yet, or a serve runs that takes
  // what comes (not while it runs a call).
  bool WakeArmed = false;
};

struct TMainThreadState {
  THandOver Queue;
  // Read on every call, written almost never: away from the line above.
  alignas(64) std::atomic<std::thread::id> MainId{};
  std::condition_variable MainWake;
  // Guarded by Queue.Lock.
  THook WakeHook;
  std::function<void(std::exception_ptr)> UnhandledHandler;
  std::atomic<unsigned> Ended{0};
  // Where the main thread served its last call, for the worker's choice whether to spin.
  std::atomic<int> ServingProcessor{-1};
};

TMainThreadState& State() {
  // Never destroyed: threads may still hand over calls while the process exits.
  static TMainThreadState* const state = new TMainThreadState;
  return *state;
}

bool RunsOn(const std::atomic<int>& Processor) {
  const int here = CurrentProcessor();
  return here >= 0 && here == Processor.load(std::memory_order_relaxed);
}

// Written only when it changes: the other thread reads it on every call, and a store would cost
// it a fetch of the line even when the value stays the same.
void NoteProcessor(std::atomic<int>& Processor) {
  const int here = CurrentProcessor();
  if (Processor.load(std::memory_order_relaxed) != here)
    Processor.store(here, std::memory_order_relaxed);
}

// Under Lock: queues an entry and says whom to wake.
struct TWakeUps {
  bool Main = false;
  THook Hook;
};

TWakeUps Enqueue(TMainThreadState& s, TQueueEntry& Entry) {
  THandOver& q = s.Queue;
  Entry.Next = nullptr;
  if (q.Tail != nullptr) {
    q.Tail->Next = &Entry;
  } else {
    q.Head.store(&Entry, std::memory_order_release);
  }
  q.Tail = &Entry;
  TWakeUps wake;
  wake.Main = q.MainSleeping;
  if (!q.WakeArmed && s.WakeHook) {
    q.WakeArmed = true;
    wake.Hook = s.WakeHook;
  }
  return wake;
}

// Under Lock: takes Entry out of the queue; Before is the entry ahead of it, or nullptr.
void Unlink(THandOver& q, TQueueEntry* Before, TQueueEntry& Entry) {
  if (Before == nullptr) {
    q.Head.store(Entry.Next, std::memory_order_relaxed);
  } else {
    Before->Next = Entry.Next;
  }
  if (q.Tail == &Entry) q.Tail = Before;
  Entry.Next = nullptr;
}

// Under Lock: takes the first entry out, or nullptr.
TQueueEntry* Dequeue(THandOver& q) {
  TQueueEntry* const first = q.Head.load(std::memory_order_relaxed);
  if (first != nullptr) Unlink(q, nullptr, *first);
  return first;
}

bool Pending(const TMainThreadState& s) {
  return s.Queue.Head.load(std::memory_order_acquire) != nullptr;
}

void Deliver(TMainThreadState& s, const TWakeUps& Wake) {
  if (Wake.Main) s.MainWake.notify_one();
  if (Wake.Hook) (*Wake.Hook)();
}

// Under Lock, once a call has run: the serve that ran it takes what comes next, as it did before.
void RestoreWakeArmed(THandOver& q, bool ArmedBefore) {
  q.WakeArmed = q.WakeArmed || ArmedBefore;
}

void RunRequest(TSyncRequest& Request, bool ArmedBefore) {
  NoteProcessor(State().ServingProcessor);
  try {
    (*Request.Method)();
  } catch (...) {
    Request.Error = std::current_exception();
  }
  TMainThreadState& s = State();
  // Under the lock, so that a thread that ends (NotifyThreadEnded takes it) outlives this signal.
  std::lock_guard lock(s.Queue.Lock);
  RestoreWakeArmed(s.Queue, ArmedBefore);
  Request.State.store(TSyncRequest::kDone, std::memory_order_release);
  Request.Wake->Signal();
}

bool RunNextCall() {
  TMainThreadState& s = State();
  TQueueEntry* next = nullptr;
  bool armedBefore = false;
  {
    std::lock_guard lock(s.Queue.Lock);
    next = Dequeue(s.Queue);
    if (next == nullptr) return false;
    if (!next->Posted)
      static_cast<TSyncRequest*>(next)->State.store(TSyncRequest::kRunning,
                                                    std::memory_order_relaxed);
    // The call may wait in a loop of its own (a modal dialog), which this serve cannot take
    // calls from: one that comes meanwhile must wake that loop.
    armedBefore = std::exchange(s.Queue.WakeArmed, false);
  }
  if (!next->Posted) {
    RunRequest(*static_cast<TSyncRequest*>(next), armedBefore);
  } else {
    const std::unique_ptr<TPostedCall> posted(static_cast<TPostedCall*>(next));
    posted->Call();
    std::lock_guard lock(s.Queue.Lock);
    RestoreWakeArmed(s.Queue, armedBefore);
  }
  return true;
}

// Spins, then blocks, until a call is pending, a thread has ended or Deadline has passed.
void AwaitWork(TMainThreadState& s, TClock::time_point Deadline, unsigned EndedSeen) {
  const auto ready = [&] {
    return Pending(s) || s.Ended.load(std::memory_order_acquire) != EndedSeen;
  };
  // Sharing the caller's processor, the main thread would spin in the caller's way.
  const TClock::time_point spinEnd = std::min(TClock::now() + tuning::FirstCallSpin, Deadline);
  if (!RunsOn(s.Queue.CallerProcessor) && SpinUntil(ready, spinEnd)) return;
  std::unique_lock lock(s.Queue.Lock);
  s.Queue.MainSleeping = true;
  s.MainWake.wait_until(lock, Deadline, ready);
  s.Queue.MainSleeping = false;
}

// On leaving a serve: with calls left over, the GUI gets another wake-up; else the next call
// that becomes pending wakes it.
class TRearmOnExit {
 public:
  ~TRearmOnExit() {
    TMainThreadState& s = State();
    THook hook;
    {
      std::lock_guard lock(s.Queue.Lock);
      if (!Pending(s)) {
        s.Queue.WakeArmed = false;
      } else if (s.WakeHook) {
        s.Queue.WakeArmed = true;
        hook = s.WakeHook;
      }
    }
    if (hook) (*hook)();
  }
};

void DefaultUnhandledException(std::exception_ptr Error) {
  try {
    std::rethrow_exception(Error);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "Unhandled exception: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "Unhandled exception of an unknown type\n");
  }
  std::exit(1);
}

}  // namespace

void ClaimMainThread() {
  std::thread::id none;
  State().MainId.compare_exchange_strong(none, std::this_thread::get_id());
}

void SetMainThread() {
  State().MainId.store(std::this_thread::get_id());
}

bool IsMainThread() {
  TMainThreadState& s = State();
  if (s.MainId.load(std::memory_order_relaxed) == std::thread::id()) ClaimMainThread();
  return s.MainId.load(std::memory_order_relaxed) == std::this_thread::get_id();
}

void PostSynchronized(TSyncRequest& Request) {
  TMainThreadState& s = State();
  TWakeUps wake;
  {
    std::lock_guard lock(s.Queue.Lock);
    Request.State.store(TSyncRequest::kPending, std::memory_order_relaxed);
    NoteProcessor(s.Queue.CallerProcessor);
    wake = Enqueue(s, Request);
  }
  Deliver(s, wake);
}

bool SharesProcessorWithMainThread() {
  return RunsOn(State().ServingProcessor);
}

bool WithdrawSynchronized(TSyncRequest& Request) {
  TMainThreadState& s = State();
  THandOver& q = s.Queue;
  std::lock_guard lock(q.Lock);
  if (Request.State.load(std::memory_order_relaxed) != TSyncRequest::kPending) return false;
  TQueueEntry* before = nullptr;
  for (TQueueEntry* at = q.Head.load(std::memory_order_relaxed); at != nullptr;
       before = at, at = at->Next) {
    if (at == &Request) {
      Unlink(q, before, Request);
      break;
    }
  }
  Request.State.store(TSyncRequest::kWithdrawn, std::memory_order_relaxed);
  return true;
}

void PostUnhandledException(std::exception_ptr Error) {
  TMainThreadState& s = State();
  // The handler is looked up when the call runs, so that it is always the one set last.
  auto call = [Error = std::move(Error)] {
    std::function<void(std::exception_ptr)> handler;
    {
      TMainThreadState& state = State();
      std::lock_guard lock(state.Queue.Lock);
      handler = state.UnhandledHandler;
    }
    if (handler) {
      handler(Error);
    } else {
      DefaultUnhandledException(Error);
    }
  };
  TWakeUps wake;
  {
    std::lock_guard lock(s.Queue.Lock);
    wake = Enqueue(s, *new TPostedCall(std::move(call)));
  }
  Deliver(s, wake);
}

void NotifyThreadEnded() {
  TMainThreadState& s = State();
  bool wakeMain = false;
  {
    std::lock_guard lock(s.Queue.Lock);
    s.Ended.fetch_add(1, std::memory_order_release);
    wakeMain = s.Queue.MainSleeping;
  }
  if (wakeMain) s.MainWake.notify_one();
}

unsigned EndedThreadCount() {
  return State().Ended.load(std::memory_order_acquire);
}

int ServeCalls(std::chrono::microseconds Timeout, unsigned EndedSeen) {
  if (!IsMainThread()) return 0;
  ReclaimEndedThreads();
  TMainThreadState& s = State();
  TRearmOnExit rearm;
  const TClock::time_point deadline = TClock::now() + Timeout;
  while (!RunNextCall()) {
    if (s.Ended.load(std::memory_order_acquire) != EndedSeen || TClock::now() >= deadline) return 0;
    AwaitWork(s, deadline, EndedSeen);
  }
  int served = 1;
  const auto pending = [&] { return Pending(s); };
  while (TClock::now() < deadline) {
    if (RunNextCall()) {
      ++served;
      continue;
    }
    if (s.Ended.load(std::memory_order_acquire) != EndedSeen) break;
    if (RunsOn(s.Queue.CallerProcessor) ||
        !SpinUntil(pending, std::min(TClock::now() + tuning::FollowOnSpin, deadline)))
      break;
  }
  return served;
}

int ServeSynchronized(std::chrono::microseconds Timeout) {
  return ServeCalls(Timeout, EndedThreadCount());
}

void SetWakeMainThreadHook(std::function<void()> Hook) {
  TMainThreadState& s = State();
  ClaimMainThread();
  THook hook = Hook ? std::make_shared<const std::function<void()>>(std::move(Hook)) : nullptr;
  {
    std::lock_guard lock(s.Queue.Lock);
    s.WakeHook = hook;
    s.Queue.WakeArmed = hook && Pending(s);
    if (!s.Queue.WakeArmed) hook = nullptr;
  }
  // Calls already pending would otherwise wait for one that comes after them.
  if (hook) (*hook)();
}

void SetUnhandledExceptionHandler(std::function<void(std::exception_ptr)> Handler) {
  TMainThreadState& s = State();
  ClaimMainThread();
  std::lock_guard lock(s.Queue.Lock);
  s.UnhandledHandler = std::move(Handler);
}

}  // namespace rtl
