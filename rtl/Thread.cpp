#include "rtl/Thread.h"

#include <stdexcept>
#include <system_error>
#include <utility>

#include "rtl/MainThread.h"
#include "rtl/ThreadHost.h"
#include "rtl/WordWait.h"

namespace rtl {

// How long a worker spins for its call to come back before it sleeps; a main thread that serves
// calls back to back answers well within it.
constexpr std::chrono::microseconds kCallSpin{50};
// A main thread waiting for a thread to end wakes at least this often to look at it again.
constexpr std::chrono::milliseconds kWaitForRound{100};

TThread::TThread(bool CreateSuspended) {
  if (!CreateSuspended)
    throw std::invalid_argument("TThread: a thread must be created suspended and then resumed");
  ClaimMainThread();
  FRequest.Wake = &FWake;
  FSuspendCount = 1;
  FSuspended.store(true, std::memory_order_release);
}

TThread::~TThread() {
  TerminateAndWait();
}

void TThread::Terminate() {
  FTerminated.store(true, std::memory_order_release);
  FWake.Signal();
}

bool TThread::SynchronizedCallRunning() const {
  return FRequest.State.load(std::memory_order_acquire) == TSyncRequest::kRunning;
}

bool TThread::Started() {
  std::lock_guard lock(FStartLock);
  return FStarted;
}

void TThread::WaitFor() {
  if (!Started()) return;
  if (IsMainThread()) {
    for (;;) {
      // The count first: a thread that ends after this look is then seen by ServeCalls.
      const unsigned ended = EndedThreadCount();
      if (Finished()) break;
      ServeCalls(kWaitForRound, ended);
    }
  } else {
    while (!Finished()) WaitOnWord(FFinished, false);
  }
  std::lock_guard lock(FStartLock);
  if (FThread.joinable()) FThread.join();
}

void TThread::TerminateAndWait() {
  if (!Started()) return;
  if (!Finished()) Terminate();
  WaitFor();
}

void TThread::Suspend() {
  std::lock_guard lock(FStartLock);
  ++FSuspendCount;
  FSuspended.store(true, std::memory_order_release);
  if (FStarted) FPaused.store(true, std::memory_order_release);
}

void TThread::Resume() {
  std::lock_guard lock(FStartLock);
  if (FSuspendCount == 0 || --FSuspendCount > 0) return;
  if (FStarted) {
    FSuspended.store(false, std::memory_order_release);
    FPaused.store(false, std::memory_order_release);
    FWake.Signal();
    return;
  }
  try {
    FThread = std::thread([this] { Run(); });
  } catch (const std::system_error&) {
    // The host refused a new thread: it stays suspended and never runs, as if never resumed.
    FSuspendCount = 1;
    return;
  }
  FStarted = true;
  FSuspended.store(false, std::memory_order_release);
}

void TThread::SetPriority(TThreadPriority Value) {
  std::lock_guard lock(FStartLock);
  FPriority = Value;
  // FNativeId is cleared under the same lock before the thread ends, so the id still names it.
  if (FNativeId != 0) ApplyThreadPriority(FNativeId, Value);
}

void TThread::Run() {
  {
    std::lock_guard lock(FStartLock);
    FNativeId = CurrentNativeThreadId();
    ApplyThreadPriority(FNativeId, FPriority);
  }
  std::exception_ptr escaped;
  try {
    Execute();
  } catch (...) {
    escaped = std::current_exception();
  }
  // Posted after the catch has ended, so that this thread holds no hidden reference to the
  // exception while the main thread handles it.
  if (escaped) PostUnhandledException(std::move(escaped));
  {
    std::lock_guard lock(FStartLock);
    FNativeId = 0;
  }
  FFinished.store(true, std::memory_order_release);
  WakeWaiters(FFinished);
  NotifyThreadEnded();
}

void TThread::WaitWhilePaused() {
  for (;;) {
    const unsigned seen = FWake.Seen();
    if (!FPaused.load(std::memory_order_acquire) || Terminated()) return;
    ++FPausesWaited;
    FWake.Await(seen, std::chrono::microseconds::zero());
  }
}

bool TThread::CheckTerminated() {
  WaitWhilePaused();
  return Terminated();
}

void TThread::Synchronize(const std::function<void()>& Method) {
  if (IsMainThread()) {
    if (!Terminated()) Method();
    return;
  }
  FRequest.Method = &Method;
  FRequest.Error = nullptr;
  for (;;) {
    WaitWhilePaused();
    if (Terminated()) return;
    // Under the lock that Suspend takes: a call is handed over either before a pause begins, and
    // is then delivered, or not until the pause has ended.
    std::lock_guard lock(FStartLock);
    if (!FPaused.load(std::memory_order_relaxed)) {
      PostSynchronized(FRequest);
      break;
    }
  }
  for (;;) {
    const unsigned seen = FWake.Seen();
    const int state = FRequest.State.load(std::memory_order_acquire);
    if (state == TSyncRequest::kDone) break;
    // Terminated and not yet begun: nobody may ever serve it, so take it back. Once begun, the
    // main thread is running it and will finish.
    if (state == TSyncRequest::kPending && Terminated() && WithdrawSynchronized(FRequest)) return;
    FWake.Await(seen,
                SharesProcessorWithMainThread() ? std::chrono::microseconds::zero() : kCallSpin);
  }
  if (FRequest.Error) std::rethrow_exception(std::exchange(FRequest.Error, nullptr));
}

}  // namespace rtl
