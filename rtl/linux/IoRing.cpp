#include "rtl/linux/IoRing.h"

#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "rtl/internal/Tuning.h"

namespace rtl::posix {

namespace {

int Setup(unsigned Entries, io_uring_params& Params) {
  return static_cast<int>(::syscall(__NR_io_uring_setup, Entries, &Params));
}

template <typename T>
T* At(void* Base, uint32_t Offset) {
  return reinterpret_cast<T*>(static_cast<char*>(Base) + Offset);
}

// Marks the completions of cancel requests, which no caller's request carries: callers tag theirs
// with small numbers.
constexpr uint64_t CancelTag = ~uint64_t{0};

unsigned LoadAcquire(const unsigned* Word) {
  return std::atomic_ref<const unsigned>(*Word).load(std::memory_order_acquire);
}

void StoreRelease(unsigned* Word, unsigned Value) {
  std::atomic_ref<unsigned>(*Word).store(Value, std::memory_order_release);
}

}  // namespace

TIoRing::TIoRing(unsigned Requests, unsigned DirectFiles) {
  io_uring_params params{};
  // Completions are gathered only when this thread asks for them, so the kernel never interrupts
  // it to post them; older kernels know neither flag.
  params.flags = IORING_SETUP_SINGLE_ISSUER | IORING_SETUP_DEFER_TASKRUN;
  int ring = Setup(Requests, params);
  if (ring < 0 && errno == EINVAL) {
    params = {};
    ring = Setup(Requests, params);
  }
  if (ring < 0) return;
  FRing = ring;
  // Timed waits are what let a hand-over be cancelled.
  FCancels = (params.features & IORING_FEAT_EXT_ARG) != 0;
  // One mapping for both rings; kernels without it are older than the direct descriptors too.
  if ((params.features & IORING_FEAT_SINGLE_MMAP) == 0) {
    Unmap();
    return;
  }
  FRingsSize = std::max<std::size_t>(params.sq_off.array + params.sq_entries * sizeof(unsigned),
                                     params.cq_off.cqes + params.cq_entries * sizeof(io_uring_cqe));
  FRings = ::mmap(nullptr, FRingsSize, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, FRing,
                  IORING_OFF_SQ_RING);
  FRequestsSize = params.sq_entries * sizeof(io_uring_sqe);
  void* requests = ::mmap(nullptr, FRequestsSize, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE,
                          FRing, IORING_OFF_SQES);
  if (FRings == MAP_FAILED || requests == MAP_FAILED) {
    if (requests != MAP_FAILED) ::munmap(requests, FRequestsSize);
    Unmap();
    return;
  }
  FRequests = static_cast<io_uring_sqe*>(requests);
  FSubmitTail = At<unsigned>(FRings, params.sq_off.tail);
  FSubmitMask = At<unsigned>(FRings, params.sq_off.ring_mask);
  FSubmitArray = At<unsigned>(FRings, params.sq_off.array);
  FCompleteHead = At<unsigned>(FRings, params.cq_off.head);
  FCompleteTail = At<unsigned>(FRings, params.cq_off.tail);
  FCompleteMask = At<unsigned>(FRings, params.cq_off.ring_mask);
  FCompletions = At<io_uring_cqe>(FRings, params.cq_off.cqes);
  FCapacity = params.sq_entries;

  io_uring_rsrc_register files{};
  files.nr = DirectFiles;
  files.flags = IORING_RSRC_REGISTER_SPARSE;
  if (::syscall(__NR_io_uring_register, FRing, IORING_REGISTER_FILES2, &files, sizeof files) != 0)
    Unmap();
}

TIoRing::~TIoRing() {
  Unmap();
}

void TIoRing::Unmap() {
  if (FRequests != nullptr) ::munmap(FRequests, FRequestsSize);
  if (FRings != nullptr && FRings != MAP_FAILED) ::munmap(FRings, FRingsSize);
  FRequests = nullptr;
  FRings = nullptr;
  if (FRing >= 0) ::close(FRing);
  FRing = -1;
}

io_uring_sqe* TIoRing::Queue() {
  if (!Ready() || FQueued == FCapacity) return nullptr;
  const unsigned index = (*FSubmitTail + FQueued) & *FSubmitMask;
  FSubmitArray[index] = index;
  ++FQueued;
  io_uring_sqe* request = &FRequests[index];
  std::memset(request, 0, sizeof *request);
  return request;
}

bool TIoRing::SubmitAndWait(const std::function<void(uint64_t UserData, int32_t Result)>& Completed,
                            std::chrono::milliseconds CancelAfter) {
  using TClock = std::chrono::steady_clock;
  const unsigned submitted = Publish();
  if (submitted == 0) return true;
  unsigned gathered = 0;
  unsigned toSubmit = submitted;
  // A cancel request is under way; its completion is not the caller's.
  bool cancelling = false;
  // Interrupted waits in a row with nothing gathered.
  unsigned idle = 0;
  TClock::time_point cancelAt = TClock::now() + CancelAfter;
  while (gathered < submitted || cancelling) {
    const unsigned wanted = submitted - gathered + (cancelling ? 1 : 0);
    // Where the ring can cancel, the wait ends in time to do so.
    unsigned flags = IORING_ENTER_GETEVENTS;
    __kernel_timespec timeout{};
    io_uring_getevents_arg wait{};
    if (FCancels) {
      const auto left = std::max(TClock::duration::zero(), cancelAt - TClock::now());
      const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left);
      timeout = {seconds.count(), std::chrono::nanoseconds(left - seconds).count()};
      wait.ts = reinterpret_cast<uint64_t>(&timeout);
      flags |= IORING_ENTER_EXT_ARG;
    }
    const long entered = ::syscall(__NR_io_uring_enter, FRing, toSubmit, wanted, flags,
                                   FCancels ? &wait : nullptr, FCancels ? sizeof wait : 0);
    // A wait that keeps being interrupted without anything completing is as good as refused: a
    // container's profile may answer every call so, and the search would spin for ever.
    const bool interrupted = entered < 0 && errno == EINTR;
    idle = interrupted ? idle + 1 : 0;
    if ((entered < 0 && errno != EINTR && errno != EAGAIN && errno != EBUSY && errno != ETIME) ||
        idle > tuning::RingInterruptionsAtMost) {
      // Whatever the kernel took may still be under way: the ring is given up rather than reused
      // with requests of unknown state.
      Unmap();
      return false;
    }
    if (entered > 0) toSubmit -= std::min<unsigned>(toSubmit, static_cast<unsigned>(entered));
    unsigned head = *FCompleteHead;
    const unsigned tail = LoadAcquire(FCompleteTail);
    for (; head != tail; ++head) {
      const io_uring_cqe& completion = FCompletions[head & *FCompleteMask];
      if (completion.user_data == CancelTag) {
        cancelling = false;
        // A kernel that cannot cancel every request at once is left to finish them, from now on.
        if (completion.res == -EINVAL) FCancels = false;
      } else {
        Completed(completion.user_data, completion.res);
        ++gathered;
        idle = 0;
      }
    }
    StoreRelease(FCompleteHead, head);
    if (FCancels && gathered < submitted && !cancelling && toSubmit == 0 &&
        TClock::now() >= cancelAt) {
      // A cancelled request lets the next one of its chain go, which may wait as well: asked
      // again until none is left.
      toSubmit = QueueCancelAll();
      cancelling = true;
      cancelAt = TClock::now() + tuning::RecancelEvery;
    }
  }
  return true;
}

unsigned TIoRing::Publish() {
  const unsigned queued = FQueued;
  FQueued = 0;
  StoreRelease(FSubmitTail, *FSubmitTail + queued);
  return queued;
}

unsigned TIoRing::QueueCancelAll() {
  // The queue is empty: whatever was queued has been handed over.
  io_uring_sqe& cancel = *Queue();
  cancel.opcode = IORING_OP_ASYNC_CANCEL;
  cancel.fd = -1;
  cancel.cancel_flags = IORING_ASYNC_CANCEL_ANY;
  cancel.user_data = CancelTag;
  return Publish();
}

}  // namespace rtl::posix
