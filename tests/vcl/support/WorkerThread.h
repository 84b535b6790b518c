// A worker thread for the window tests whose body is a lambda, with the synchronised call open to
// it, as the engine's worker uses it.
#pragma once

#include <functional>
#include <utility>

#include "rtl/Thread.h"

namespace window_testing {

class TWorkerThread : public rtl::TThread {
 public:
  explicit TWorkerThread(std::function<void(TWorkerThread&)> Body)
      : rtl::TThread(true), FBody(std::move(Body)) {}
  ~TWorkerThread() override { TerminateAndWait(); }

  using rtl::TThread::Synchronize;

 protected:
  void Execute() override { FBody(*this); }

 private:
  std::function<void(TWorkerThread&)> FBody;
};

}  // namespace window_testing
