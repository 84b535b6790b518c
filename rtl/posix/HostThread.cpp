/*
 * Runs a function on a POSIX thread with a stack size the caller may choose; Start hands it over,
 * Join waits for it to return.
 */
#include "rtl/internal/HostThread.h"

#include <pthread.h>

#include <algorithm>
#include <cerrno>
#include <new>

namespace rtl {

struct THostThread::TState {
  pthread_t Thread{};
  bool Joinable = false;
};

THostThread::THostThread() : FState(std::make_unique<TState>()) {}

THostThread::~THostThread() = default;

bool THostThread::Start(std::function<void()> Body, std::size_t StackBytes) {
  // On the heap, since it may outlive this call: the new thread frees it, or Start does when none
  // was made.
  auto* body = new (std::nothrow) std::function<void()>(std::move(Body));
  if (body == nullptr) return false;
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) {
    delete body;
    return false;
  }
  // Zero keeps the default size; 1 is raised to PTHREAD_STACK_MIN, below which the call fails.
  if (StackBytes > 0)
    pthread_attr_setstacksize(&attributes, std::max<std::size_t>(StackBytes, PTHREAD_STACK_MIN));
  const int made = pthread_create(
      &FState->Thread, &attributes,
      [](void* Given) -> void* {
        const std::unique_ptr<std::function<void()>> run(
            static_cast<std::function<void()>*>(Given));
        (*run)();
        return nullptr;
      },
      body);
  pthread_attr_destroy(&attributes);
  if (made != 0) {
    delete body;
    // pthread_create returns its error rather than setting errno.
    errno = made;
    return false;
  }
  FState->Joinable = true;
  return true;
}

bool THostThread::Joinable() const {
  return FState->Joinable;
}

void THostThread::Join() {
  // A thread can be joined only once.
  if (!FState->Joinable) return;
  pthread_join(FState->Thread, nullptr);
  FState->Joinable = false;
}

}  // namespace rtl
