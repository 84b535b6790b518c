#include "rtl/internal/ThreadHost.h"

#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include "rtl/posix/NiceLevel.h"

namespace rtl {

int CurrentNativeThreadId() {
  return static_cast<int>(gettid());
}

// Nice levels, lowest priority first. On Linux a thread id names one thread to setpriority.
static int NiceLevel(TThreadPriority Priority) {
  constexpr int levels[] = {19, 10, 5, 0, -5, -10, -20};
  return levels[static_cast<int>(Priority)];
}

void ApplyThreadPriority(int NativeId, TThreadPriority Priority) {
  // A failure (EACCES when raising without the right to) keeps the current level, by design.
  posix::SetNiceLevel(NativeId, NiceLevel(Priority));
}

void NameCurrentThread(const char* Name) {
  pthread_setname_np(pthread_self(), Name);
}

void SpinPause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

int CurrentProcessor() {
  return sched_getcpu();
}

}  // namespace rtl
