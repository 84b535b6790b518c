// The kernel's submission ring (io_uring), reduced to what batched file reading needs: requests
// are queued, handed over in one call, and their results read back. A small table of direct
// descriptors lets a request open a file that the next one reads and the one after closes,
// without the file ever getting a descriptor of the process.
#pragma once

#include <linux/io_uring.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>

namespace rtl::posix {

class TIoRing {
 public:
  // Room for Requests queued requests and DirectFiles direct descriptors. Ready() says whether
  // the kernel offers all of it; it may refuse (too old, disabled, or barred to the process).
  TIoRing(unsigned Requests, unsigned DirectFiles);
  ~TIoRing();
  TIoRing(const TIoRing&) = delete;
  TIoRing& operator=(const TIoRing&) = delete;

  bool Ready() const { return FRing >= 0; }
  // A cleared request to fill in, or nullptr when the queue is full.
  io_uring_sqe* Queue();
  // Hands the queued requests over and waits until all of them have completed, passing each
  // result to Completed with the request's user data. What is still under way after CancelAfter
  // is cancelled (it completes with -ECANCELED), where the kernel can cancel all at once. False
  // if the kernel refused the hand-over: the requests that did not complete count as failed, and
  // the ring is no longer Ready.
  bool SubmitAndWait(const std::function<void(uint64_t UserData, int32_t Result)>& Completed,
                     std::chrono::milliseconds CancelAfter);

 private:
  void Unmap();
  // Makes the queued requests visible to the kernel and empties the queue; returns how many.
  unsigned Publish();
  // Queues and publishes a request that cancels every request under way; returns how many
  // requests it published.
  unsigned QueueCancelAll();

  int FRing = -1;
  void* FRings = nullptr;
  std::size_t FRingsSize = 0;
  io_uring_sqe* FRequests = nullptr;
  std::size_t FRequestsSize = 0;
  unsigned* FSubmitTail = nullptr;
  unsigned* FSubmitMask = nullptr;
  unsigned* FSubmitArray = nullptr;
  unsigned* FCompleteHead = nullptr;
  unsigned* FCompleteTail = nullptr;
  unsigned* FCompleteMask = nullptr;
  io_uring_cqe* FCompletions = nullptr;
  unsigned FQueued = 0;
  unsigned FCapacity = 0;
  // Whether a hand-over still under way can be cancelled: the kernel waits with a timeout, and
  // has not refused to cancel every request at once.
  bool FCancels = false;
};

}  // namespace rtl::posix
