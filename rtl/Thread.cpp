#include "rtl/Thread.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <utility>

#include "rtl/MainThread.h"
#include "rtl/internal/HostThread.h"
#include "rtl/internal/SyncQueue.h"
#include "rtl/internal/ThreadHost.h"
#include "rtl/internal/Tuning.h"
#include "rtl/internal/WakeWord.h"
#include "rtl/internal/WordWait.h"

namespace rtl {

struct TThread::TState {
  THostThread Thread;
  // Asked for before the thread starts; 0: the host's default.
  std::size_t StackBytes = 0;
  std::atomic<bool> Terminated{false};
  std::atomic<bool> Finished{false};
  std::atomic<bool> Paused{false};
  // The thread's own: only it waits in WaitWhilePaused.
  unsigned PausesWaited = 0;
  TWakeWord Wake;
  TSyncRequest Request;
  // The scheduler's id while the thread runs, else 0; written under StartLock.
  int NativeId = 0;
  // Guards starting, joining, the suspend count and the priority.
  std::mutex StartLock;
  bool Started = false;
  std::atomic<bool> Suspended{false};
  int SuspendCount = 0;
  TThreadPriority Priority = TThreadPriority::tpNormal;
};

TThread::TThread(bool CreateSuspended) : FState(std::make_unique<TState>()) {
  if (!CreateSuspended)
    throw std::invalid_argument("TThread: a thread must be created suspended and then resumed");
  ClaimMainThread();
  FState->Request.Wake = &FState->Wake;
  FState->SuspendCount = 1;
  FState->Suspended.store(true, std::memory_order_release);
}

TThread::~TThread() {
  TerminateAndWait();
}

void TThread::Terminate() {
  FState->Terminated.store(true, std::memory_order_release);
  FState->Wake.Signal();
}

bool TThread::Terminated() const {
  return FState->Terminated.load(std::memory_order_acquire);
}

bool TThread::Finished() const {
  return FState->Finished.load(std::memory_order_acquire);
}

bool TThread::Suspended() const {
  return FState->Suspended.load(std::memory_order_acquire);
}

TThreadPriority TThread::Priority() const {
  std::lock_guard lock(FState->StartLock);
  return FState->Priority;
}

unsigned TThread::PausesWaited() const {
  return FState->PausesWaited;
}

bool TThread::SynchronizedCallRunning() const {
  return FState->Request.State.load(std::memory_order_acquire) == TSyncRequest::kRunning;
}

bool TThread::Started() {
  std::lock_guard lock(FState->StartLock);
  return FState->Started;
}

void TThread::WaitFor() {
  WaitUntil(std::chrono::steady_clock::time_point::max());
}

bool TThread::WaitUntil(std::chrono::steady_clock::time_point Deadline) {
  if (!Started()) return true;
  const auto round = [Deadline] {
    return std::min<std::chrono::steady_clock::duration>(
        tuning::WaitForRound, Deadline - std::chrono::steady_clock::now());
  };
  if (IsMainThread()) {
    for (;;) {
      // The count first: a thread that ends after this look is then seen by ServeCalls.
      const unsigned ended = EndedThreadCount();
      if (Finished()) break;
      if (std::chrono::steady_clock::now() >= Deadline) return false;
      ServeCalls(std::chrono::duration_cast<std::chrono::microseconds>(round()), ended);
    }
  } else if (Deadline == std::chrono::steady_clock::time_point::max()) {
    while (!Finished()) WaitOnWord(FState->Finished, false);
  } else {
    while (!Finished()) {
      if (std::chrono::steady_clock::now() >= Deadline) return false;
      std::this_thread::sleep_for(
          std::min<std::chrono::steady_clock::duration>(tuning::StopLookEvery, round()));
    }
  }
  std::lock_guard lock(FState->StartLock);
  FState->Thread.Join();
  return true;
}

void TThread::TerminateAndWait() {
  if (!Started()) return;
  if (!Finished()) Terminate();
  WaitFor();
}

void TThread::Suspend() {
  std::lock_guard lock(FState->StartLock);
  ++FState->SuspendCount;
  FState->Suspended.store(true, std::memory_order_release);
  if (FState->Started) FState->Paused.store(true, std::memory_order_release);
}

void TThread::Resume() {
  std::lock_guard lock(FState->StartLock);
  if (FState->SuspendCount == 0 || --FState->SuspendCount > 0) return;
  if (FState->Started) {
    FState->Suspended.store(false, std::memory_order_release);
    FState->Paused.store(false, std::memory_order_release);
    FState->Wake.Signal();
    return;
  }
  if (!FState->Thread.Start([this] { Run(); }, FState->StackBytes)) {
    // It stays suspended and never runs, as if never resumed; the caller hears why.
    const int error = errno;
    FState->SuspendCount = 1;
    throw EThread("Thread creation error: " + std::generic_category().message(error));
  }
  FState->Started = true;
  FState->Suspended.store(false, std::memory_order_release);
}

void TThread::SetStackSize(std::size_t Bytes) {
  std::lock_guard lock(FState->StartLock);
  FState->StackBytes = Bytes;
}

void TThread::SetPriority(TThreadPriority Value) {
  std::lock_guard lock(FState->StartLock);
  FState->Priority = Value;
  // NativeId is cleared under the same lock before the thread ends, so the id still names it.
  if (FState->NativeId != 0) ApplyThreadPriority(FState->NativeId, Value);
}

void TThread::Run() {
  {
    std::lock_guard lock(FState->StartLock);
    FState->NativeId = CurrentNativeThreadId();
    ApplyThreadPriority(FState->NativeId, FState->Priority);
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
    std::lock_guard lock(FState->StartLock);
    FState->NativeId = 0;
  }
  FState->Finished.store(true, std::memory_order_release);
  WakeWaiters(FState->Finished);
  NotifyThreadEnded();
}

void TThread::WaitWhilePaused() {
  for (;;) {
    const unsigned seen = FState->Wake.Seen();
    if (!FState->Paused.load(std::memory_order_acquire) || Terminated()) return;
    ++FState->PausesWaited;
    FState->Wake.Await(seen, std::chrono::microseconds::zero());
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
  FState->Request.Method = &Method;
  FState->Request.Error = nullptr;
  for (;;) {
    WaitWhilePaused();
    if (Terminated()) return;
    // Under the lock that Suspend takes: a call is handed over either before a pause begins, and
    // is then delivered, or not until the pause has ended.
    std::lock_guard lock(FState->StartLock);
    if (!FState->Paused.load(std::memory_order_relaxed)) {
      PostSynchronized(FState->Request);
      break;
    }
  }
  for (;;) {
    const unsigned seen = FState->Wake.Seen();
    const int state = FState->Request.State.load(std::memory_order_acquire);
    if (state == TSyncRequest::kDone) break;
    // Terminated and not yet begun: nobody may ever serve it, so take it back. Once begun, the
    // main thread is running it and will finish.
    if (state == TSyncRequest::kPending && Terminated() && WithdrawSynchronized(FState->Request))
      return;
    FState->Wake.Await(seen, SharesProcessorWithMainThread() ? std::chrono::microseconds::zero()
                                                             : tuning::CallSpin);
  }
  if (FState->Request.Error) std::rethrow_exception(std::exchange(FState->Request.Error, nullptr));
}

void ReleaseThreadWithin(std::unique_ptr<TThread> Thread, std::chrono::milliseconds Most) {
  if (Thread == nullptr) return;
  Thread->Terminate();
  if (!Thread->WaitUntil(std::chrono::steady_clock::now() + Most))
    ReleaseThreadLater(std::move(Thread));
}

}  // namespace rtl
