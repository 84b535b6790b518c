// TThread: a thread object in the manner of the class library's. It is created suspended and first
// runs at Resume. Execute is the thread's body; Synchronize runs a call on the main thread and
// blocks until it has run, carrying an exception back. Terminate sets a flag that Execute polls.
//
// Pausing is cooperative: Suspend makes the thread stop at its next Terminated() check or before
// its next synchronised call, so that it is never frozen inside a lock that the main thread needs.
// Terminate wakes a paused thread; it then ends without delivering anything more.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "rtl/Object.h"
#include "rtl/ThreadPriority.h"

namespace rtl {

struct TSyncRequest;

class TThread : public TObject {
 public:
  // A suspended thread does not run until Resume; the class library's threads may also start at
  // once, so the choice is kept.
  explicit TThread(bool CreateSuspended);
  // Requests termination of a thread that has not ended and waits for it, serving its synchronised
  // calls meanwhile. Derived classes call TerminateAndWait first so that Execute never runs against
  // a half-destroyed object.
  ~TThread() override;

  void Terminate();
  bool Terminated() const { return FTerminated.load(std::memory_order_acquire); }
  // Blocks until the thread has ended. On the main thread it keeps serving synchronised calls.
  void WaitFor();
  bool Finished() const { return FFinished.load(std::memory_order_acquire); }

  // Suspend counts: Resume undoes one Suspend, and the suspended mark clears when the count falls
  // to zero. A thread created suspended starts with a count of one.
  void Suspend();
  void Resume();
  bool Suspended() const { return FSuspended; }

  TThreadPriority Priority() const { return FPriority; }
  void SetPriority(TThreadPriority Value);

 protected:
  virtual void Execute() = 0;
  // The check that Execute makes: it waits here while the thread is paused, then says whether
  // termination has been requested.
  bool CheckTerminated();
  void Synchronize(const std::function<void()>& Method);
  void TerminateAndWait();

 private:
  void Run();
  void WaitWhilePaused();
  void Signal();

  std::thread FThread;
  std::atomic<bool> FTerminated{false};
  std::atomic<bool> FFinished{false};
  std::atomic<bool> FPaused{false};
  // Bumped whenever the worker should look again at its wait conditions; it waits on this.
  std::atomic<unsigned> FSignal{0};
  std::atomic<int> FNativeId{0};
  std::mutex FStartLock;
  bool FStarted = false;
  bool FSuspended = false;
  int FSuspendCount = 0;
  TThreadPriority FPriority = TThreadPriority::tpNormal;
};

}  // namespace rtl
