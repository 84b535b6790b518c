#include "rtl/internal/HostThread.h"

#include <cerrno>
#include <system_error>
#include <thread>

namespace rtl {

// The host's path limit keeps every walk shallow: its default stack serves.
struct THostThread::TState {
  std::thread Thread;
};

THostThread::THostThread() : FState(std::make_unique<TState>()) {}

THostThread::~THostThread() = default;

bool THostThread::Start(std::function<void()> Body, std::size_t) {
  try {
    FState->Thread = std::thread(std::move(Body));
  } catch (const std::system_error& error) {
    errno = error.code().value();
    return false;
  }
  return true;
}

bool THostThread::Joinable() const {
  return FState->Thread.joinable();
}

void THostThread::Join() {
  if (FState->Thread.joinable()) FState->Thread.join();
}

}  // namespace rtl
