#include "rtl/internal/ThreadHost.h"
#include "rtl/win32/Windows.h"

namespace rtl {

int CurrentNativeThreadId() {
  return static_cast<int>(GetCurrentThreadId());
}

// The seven Windows levels, lowest first: idle, lowest, below normal, normal, above normal,
// highest, time-critical.
static int WindowsLevel(TThreadPriority Priority) {
  constexpr int levels[] = {THREAD_PRIORITY_IDLE,         THREAD_PRIORITY_LOWEST,
                            THREAD_PRIORITY_BELOW_NORMAL, THREAD_PRIORITY_NORMAL,
                            THREAD_PRIORITY_ABOVE_NORMAL, THREAD_PRIORITY_HIGHEST,
                            THREAD_PRIORITY_TIME_CRITICAL};
  return levels[static_cast<int>(Priority)];
}

void ApplyThreadPriority(int NativeId, TThreadPriority Priority) {
  HANDLE thread = OpenThread(THREAD_SET_INFORMATION, FALSE, static_cast<DWORD>(NativeId));
  if (thread == nullptr) return;
  // A refusal keeps the current level, by design.
  static_cast<void>(SetThreadPriority(thread, WindowsLevel(Priority)));
  CloseHandle(thread);
}

// Windows 7 keeps no thread names.
void NameCurrentThread(const char*) {}

void SpinPause() {
  YieldProcessor();
}

int CurrentProcessor() {
  return static_cast<int>(GetCurrentProcessorNumber());
}

}  // namespace rtl
