// The threads that work beside a search's worker: listers, readers and scanners alike. The owner
// (the worker) makes them for its search, or for one file; each bears a name that the host's
// tools show, starts at the owner's priority and follows it when it changes, and ends with what
// it was made for. A thread that cannot be had is done without: the owner does its work alone.
//
// At the end the owner waits for its helpers only a moment. One that is stuck in the kernel (a
// file system that does not answer) is left to return by itself; so its body must own, or share,
// everything it uses, and must stop once its owner's end is in sight. It is reclaimed when it
// returns.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace rtl {

class THelperThreads {
 public:
  // Name is what the host's tools show for each thread; it must outlive the threads.
  explicit THelperThreads(const char* Name);
  // Ends them as End does, with the moment that the tuning allows.
  ~THelperThreads();
  THelperThreads(const THelperThreads&) = delete;
  THelperThreads& operator=(const THelperThreads&) = delete;

  // Starts a thread that runs Body, and returns once it runs under its name; false when the
  // host would not make one.
  bool Start(std::function<void()> Body);
  std::size_t Count() const { return FNativeIds.size(); }

  // Gives every helper the owner's priority where that has changed since it was last looked at:
  // a handler may change the worker's during the search. Cheap; call it at the owner's requests.
  void FollowPriority();

  // Waits up to Grace for every helper to return (their owner has told them to end), then leaves
  // any that has not to return by itself.
  void End(std::chrono::milliseconds Grace);
  // Waits for every helper to return, however long: for helpers whose bodies use what the
  // caller owns.
  void Join();

 private:
  struct TShared;
  struct TPriority;

  // Joins every helper that has returned, or whatever it does, and leaves the others.
  void Reclaim(bool All);

  const char* const FName;
  std::shared_ptr<TShared> FShared;
  std::unique_ptr<TPriority> FPriority;
  std::vector<int> FNativeIds;
  // Each helper with the flag it raises as it returns.
  struct THelper {
    std::thread Thread;
    std::shared_ptr<std::atomic<bool>> Returned;
  };
  std::vector<THelper> FHelpers;
};

}  // namespace rtl
