// Work that the calling thread shares with threads of the host's own: one thread scanning a large
// file a window after the next waits for the kernel to map each one, which several processors do
// side by side. The threads are made for the work and end with it.
#pragma once

#include <cstddef>
#include <functional>

namespace rtl {

// How many threads may share the calling thread's work: one for each processor beyond its own
// that it may run on (within what its control groups grant), at most Most; none on a host that
// makes no such threads.
std::size_t HelpersToShareWith(std::size_t Most);

// Runs Own on the calling thread and Helping once on each of Helpers threads made for it, at the
// calling thread's priority as it is now, and returns once every run has returned. A thread that
// cannot be had is done without, so Own must be able to finish the work alone.
void ShareWork(std::size_t Helpers, const std::function<void()>& Own,
               const std::function<void()>& Helping);

}  // namespace rtl
