// A thread of the host's own making, with a stack of the size its owner asks for: a standard
// thread takes the host's default, which the process's stack limit sets and may set small.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>

namespace rtl {

class THostThread {
 public:
  THostThread();
  // It must have been joined, unless it never started.
  ~THostThread();
  THostThread(const THostThread&) = delete;
  THostThread& operator=(const THostThread&) = delete;

  // Runs Body on a new thread with a stack of at least StackBytes (0: the host's default); false,
  // with errno telling why, when the host will not make it.
  bool Start(std::function<void()> Body, std::size_t StackBytes);
  bool Joinable() const;
  void Join();

 private:
  struct TState;
  std::unique_ptr<TState> FState;
};

}  // namespace rtl
