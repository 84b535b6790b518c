// The host's part of a thread: the id by which its scheduler knows a thread, the scheduling
// priority, the processor's hint for a busy wait and the processor a thread runs on. Used only
// inside the host layer.
#pragma once

#include "rtl/ThreadPriority.h"

namespace rtl {

// The calling thread's id as the host's scheduler knows it; never 0.
int CurrentNativeThreadId();

// Sets the scheduling priority of a running thread, the seven levels mapped in order onto what
// the host offers. A refusal (an ordinary user may not raise a priority) leaves it as it was.
void ApplyThreadPriority(int NativeId, TThreadPriority Priority);

// Gives the calling thread the name that the host's tools (top, ps, a debugger) show for it, where
// the host keeps such names.
void NameCurrentThread(const char* Name);

// Tells the processor that the caller is spinning on a value that another thread will change.
void SpinPause();

// The processor that the calling thread runs on at this moment, or -1 when the host cannot tell.
int CurrentProcessor();

}  // namespace rtl
