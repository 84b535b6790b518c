// The main thread's side of synchronised calls. A worker thread hands a call to the main thread
// and blocks until it has run; the main thread runs pending calls only when it serves them: a GUI
// from its message loop (woken through the hook below), a headless program or test by calling
// ServeSynchronized. The main thread is the thread that first touches this module (normally the
// program's main), or the one named by SetMainThread.
#pragma once

#include <chrono>
#include <exception>
#include <functional>

namespace rtl {

class TThread;

// Marks the calling thread as the main thread.
void SetMainThread();
bool IsMainThread();

// Runs pending synchronised calls on the main thread. Waits up to Timeout for the first one, then
// goes on with calls that follow within 200 microseconds of the last (spinning meanwhile) until
// Timeout has passed, and returns the number run. It also returns early when a thread ends, so
// that a waiter can look at its state. On any other thread it does nothing and returns 0.
int ServeSynchronized(std::chrono::microseconds Timeout);

// Called on a worker thread when a call becomes pending and no earlier wake-up is outstanding; a
// ServeSynchronized that leaves calls pending calls it again, on the main thread. So a GUI that
// posts itself an event here and serves from that event never misses a call, and gets one event
// per burst rather than one per call; it should serve with a short Timeout, since an event may
// find the calls already served. Set it on the main thread while no worker runs; empty removes it.
void SetWakeMainThreadHook(std::function<void()> Hook);

// Receives, on the main thread, an exception that left a thread's Execute; it runs as a call that
// ServeSynchronized serves and no thread waits for. The default (also restored by an empty
// handler) writes the message to standard error and ends the process with exit code 1.
void SetUnhandledExceptionHandler(std::function<void(std::exception_ptr)> Handler);

}  // namespace rtl
