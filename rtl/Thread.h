// TThread: a thread object in the manner of the class library's. It is created suspended and first
// runs at Resume. Execute is the thread's body; Synchronize runs a call on the main thread and
// blocks until it has run, carrying an exception back. Terminate sets a flag that Execute polls.
//
// Pausing is cooperative: Suspend makes the thread stop at its next CheckTerminated() or before
// its next synchronised call, so that it is never frozen inside a lock that the main thread needs.
// Terminate wakes a paused thread; it then ends without delivering anything more.
//
// A thread object is never self-deleting. One that must go while its thread may still run (its
// owner is destroyed mid-search, or it waits for the very handler that wants it gone) is handed
// to ReleaseThreadLater, or to ReleaseThreadWithin by an owner that waits for it a while.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <stdexcept>

#include "rtl/Object.h"
#include "rtl/ThreadPriority.h"

namespace rtl {

// Raised where the host will not make a thread, as the platform's thread class raises it.
class EThread : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TThread : public TObject {
 public:
  // Only suspended creation is offered: a thread started from this constructor could call
  // Execute before the derived class exists. False throws std::invalid_argument.
  explicit TThread(bool CreateSuspended);
  // Requests termination of a thread that has not ended and waits for it, serving its synchronised
  // calls meanwhile. Derived classes call TerminateAndWait first so that Execute never runs against
  // a half-destroyed object.
  ~TThread() override;

  // Callable from any thread. Also releases the thread from a pause, and from a synchronised call
  // that the main thread has not begun (the call is then dropped).
  void Terminate();
  bool Terminated() const;
  // Blocks until the thread has ended. On the main thread it keeps serving synchronised calls.
  // A thread that was never started has nothing to wait for: it returns at once.
  void WaitFor();
  bool Finished() const;
  // True while the main thread runs the thread's synchronised call, also while that call waits
  // and serves others meanwhile: the thread cannot end before its call returns, so the main
  // thread must not wait for it then. Meaningful on the main thread only.
  bool SynchronizedCallRunning() const;

  // Suspend counts: Resume undoes one Suspend, and the suspended mark clears when the count falls
  // to zero. A thread created suspended starts with a count of one; the Resume that brings the
  // count to zero first starts it. Resume at a count of zero does nothing. If the host cannot
  // start the thread, Resume raises EThread and the thread stays suspended, never to run.
  void Suspend();
  void Resume();
  bool Suspended() const;

  // A priority set before the thread first runs is applied when it starts.
  TThreadPriority Priority() const;
  void SetPriority(TThreadPriority Value);

 protected:
  virtual void Execute() = 0;
  // The check that Execute makes: it waits here while the thread is paused, then says whether
  // termination has been requested.
  bool CheckTerminated();
  // How often the thread has waited out a pause so far; what it read before a pause may have
  // changed by the end of it. Only the thread itself may ask.
  unsigned PausesWaited() const;
  // Waits while paused first. After Terminate it returns without running Method.
  void Synchronize(const std::function<void()>& Method);
  void TerminateAndWait();
  // The stack that the thread is given when it first starts, for a body that needs more than the
  // host's default (0 keeps the default).
  void SetStackSize(std::size_t Bytes);

 private:
  friend class TReleasedThreads;
  friend void ReleaseThreadWithin(std::unique_ptr<TThread> Thread, std::chrono::milliseconds Most);
  struct TState;

  void Run();
  void WaitWhilePaused();
  bool Started();
  // As WaitFor, until Deadline at the latest; false when the thread had not ended by then.
  bool WaitUntil(std::chrono::steady_clock::time_point Deadline);

  const std::unique_ptr<TState> FState;
};

// Terminates the thread and destroys it once it has ended, without waiting for it here: lazily,
// whenever a thread is released or the main thread serves calls, and at the latest when the
// process exits. A thread that was never started is destroyed at once.
void ReleaseThreadLater(std::unique_ptr<TThread> Thread);

// Terminates the thread and waits for it to end, as WaitFor does, for at most Most, then destroys
// it; one that has not ended by then (a file system may hold it in the kernel, where no stop
// reaches it) is released as ReleaseThreadLater does.
void ReleaseThreadWithin(std::unique_ptr<TThread> Thread, std::chrono::milliseconds Most);

}  // namespace rtl
