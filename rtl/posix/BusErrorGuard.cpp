/*
 * Turns a SIGBUS raised inside a guarded range into a false return. The handler, installed on the
 * first guarded call, finds the faulting thread's guard through a thread-local pointer and jumps
 * back into the call that set it. Other bus errors pass to the handler saved at installation.
 */
#include "rtl/posix/BusErrorGuard.h"

#include <setjmp.h>
#include <signal.h>

#include <mutex>

namespace rtl::posix {

namespace {

struct TGuard {
  const char* Begin;
  const char* End;
  sigjmp_buf Jump;
};

// Points into the frame of the innermost running guard; the handler checks that range alone.
thread_local TGuard* tGuard = nullptr;
struct sigaction gPrevious {};

void OnBusError(int Signal, siginfo_t* Info, void* Context) {
  TGuard* const guard = tGuard;
  const char* const at = static_cast<const char*>(Info->si_addr);
  if (guard != nullptr && at >= guard->Begin && at < guard->End) siglongjmp(guard->Jump, 1);
  if ((gPrevious.sa_flags & SA_SIGINFO) != 0) {
    gPrevious.sa_sigaction(Signal, Info, Context);
  } else if (gPrevious.sa_handler != SIG_DFL && gPrevious.sa_handler != SIG_IGN) {
    gPrevious.sa_handler(Signal);
  } else if (gPrevious.sa_handler == SIG_IGN && Info->si_code <= 0) {
    // Sent by a process, not raised by a fault, and the program ignores it.
  } else {
    // SIGBUS is not blocked in here, so raising it again under the default action ends the
    // process.
    signal(Signal, SIG_DFL);
    raise(Signal);
  }
}

void InstallOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction action {};
    action.sa_sigaction = OnBusError;
    // Not blocked while handled, so that leaving the handler by a jump leaves nothing blocked.
    action.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    sigaction(SIGBUS, &action, &gPrevious);
  });
}

}  // namespace

bool RunGuardedAgainstShrinking(const void* Begin, std::size_t Length,
                                const std::function<void()>& Body) {
  InstallOnce();
  TGuard guard;
  guard.Begin = static_cast<const char*>(Begin);
  guard.End = guard.Begin + Length;
  TGuard* const outer = tGuard;
  // Zero on the direct call; the handler's jump returns here with 1. The signal mask need not be
  // saved, as the handler adds nothing to it.
  if (sigsetjmp(guard.Jump, 0) != 0) {
    tGuard = outer;
    return false;
  }
  tGuard = &guard;
  try {
    Body();
  } catch (...) {
    tGuard = outer;
    throw;
  }
  tGuard = outer;
  return true;
}

}  // namespace rtl::posix
