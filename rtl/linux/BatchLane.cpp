#include "rtl/linux/BatchLane.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>

#include "rtl/internal/Tuning.h"

namespace rtl::posix {

namespace {

// As TFileReader opens a file, but without close-on-exec, which a direct descriptor cannot carry
// (it is never a descriptor of the process). Not blocking is for what may have taken a listed
// file's place (a FIFO); a regular file is still read whole, by the kernel's workers where the
// disk must be waited for, except where its file system cannot read without blocking: there a
// read may fail or stop short, and the file is then read the usual way.
constexpr int OpenFlags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW;

// Each file takes five linked requests: open into a direct descriptor; a check that it is no FIFO
// (a FIFO that took a listed file's place gives its writer's data to whoever reads it, so it must
// not be read at all: advice on how the file will be read is refused for a FIFO, and for nothing
// else); read from the start; read on from where that stopped, which finds nothing only at the end
// of the file (a read that stops short says no more than that the rest was not cached); close.
// Once checked, the file is closed whatever the reads meet: a short read would otherwise cancel
// the rest of a plain link. What the open or the check refuses cancels the rest of its chain.
enum TStep : uint64_t { Opening, Checking, Reading, Probing, Closing };
constexpr uint64_t Steps = 5;
// Reads at the file's own position, which each read moves on.
constexpr uint64_t AtPosition = ~uint64_t{0};
// What is still under way of a batch after this is cancelled, and those files are read the usual
// way, which refuses what is not a regular file.
constexpr std::chrono::milliseconds CancelAfter = tuning::CancelBatchAfter;

uint64_t Tag(std::size_t Slot, TStep Step) {
  return Slot * Steps + Step;
}

}  // namespace

TBatchLane::TBatchLane()
    : FRing(static_cast<unsigned>(Capacity * Steps), static_cast<unsigned>(Capacity)) {}

void TBatchLane::Fetch(std::span<const TSearchRec> Entries, std::span<const int> Directories,
                       std::size_t First, std::size_t Stride) {
  FFetched = 0;
  if (!FRing.Ready()) return;
  FRead.fill(-1);
  FProbed.fill(-1);
  FOpened.fill(false);
  FClosed.fill(0);
  for (std::size_t entry = First; entry < Entries.size() && FFetched < Capacity; entry += Stride)
    Queue(Entries[entry], Directories[entry], static_cast<unsigned>(FFetched++));
  const bool submitted = FRing.SubmitAndWait(
      [this](uint64_t UserData, int32_t Result) {
        const uint64_t slot = UserData / Steps;
        if (UserData % Steps == Reading) FRead[slot] = Result;
        if (UserData % Steps == Probing) FProbed[slot] = Result;
        if (UserData % Steps == Opening) FOpened[slot] = Result >= 0;
        if (UserData % Steps == Closing) FClosed[slot] = Result;
      },
      CancelAfter);
  // The buffers stay: the kernel may still be filling them.
  if (!submitted) {
    FFetched = 0;
    return;
  }
  CloseRefused();
}

void TBatchLane::Queue(const TSearchRec& Entry, int Directory, unsigned Slot) {
  // Only what the listing saw as a regular file, and still is (see TFileBatch::Fetch): a FIFO
  // that a writer holds open would keep the read waiting, and would lose to it what it reads.
  if ((Entry.Attr & faArchive) == 0 || Directory < 0) return;
  // The ring has room for every step of Capacity files, so none of these is refused.
  io_uring_sqe* open = FRing.Queue();
  io_uring_sqe* check = FRing.Queue();
  io_uring_sqe* read = FRing.Queue();
  io_uring_sqe* probe = FRing.Queue();
  io_uring_sqe* close = FRing.Queue();
  open->opcode = IORING_OP_OPENAT;
  open->fd = Directory;
  open->addr = reinterpret_cast<uint64_t>(Entry.Name.c_str());
  open->open_flags = OpenFlags;
  open->file_index = Slot + 1;
  open->flags = IOSQE_IO_LINK;
  open->user_data = Tag(Slot, Opening);
  check->opcode = IORING_OP_FADVISE;
  check->fd = static_cast<int>(Slot);
  check->flags = IOSQE_FIXED_FILE | IOSQE_IO_LINK;
  check->fadvise_advice = POSIX_FADV_NORMAL;
  check->user_data = Tag(Slot, Checking);
  read->opcode = IORING_OP_READ;
  read->fd = static_cast<int>(Slot);
  read->flags = IOSQE_FIXED_FILE | IOSQE_IO_HARDLINK;
  read->addr = reinterpret_cast<uint64_t>(FBuffers.get() + Slot * WholeUpTo);
  read->len = static_cast<uint32_t>(WholeUpTo);
  read->off = AtPosition;
  read->user_data = Tag(Slot, Reading);
  probe->opcode = IORING_OP_READ;
  probe->fd = static_cast<int>(Slot);
  probe->flags = IOSQE_FIXED_FILE | IOSQE_IO_HARDLINK;
  probe->addr = reinterpret_cast<uint64_t>(&FBeyond[Slot]);
  probe->len = 1;
  probe->off = AtPosition;
  probe->user_data = Tag(Slot, Probing);
  close->opcode = IORING_OP_CLOSE;
  close->file_index = Slot + 1;
  close->user_data = Tag(Slot, Closing);
}

// A file that the check refused is still open in its direct descriptor, its close cancelled with
// the rest of its chain. Rare: a FIFO in a listed file's place.
void TBatchLane::CloseRefused() {
  bool any = false;
  for (std::size_t slot = 0; slot < FFetched; ++slot) {
    if (!FOpened[slot] || FClosed[slot] != -ECANCELED) continue;
    io_uring_sqe* close = FRing.Queue();
    close->opcode = IORING_OP_CLOSE;
    close->file_index = static_cast<unsigned>(slot) + 1;
    close->user_data = Tag(slot, Closing);
    any = true;
  }
  if (any) FRing.SubmitAndWait([](uint64_t, int32_t) {}, CancelAfter);
}

std::optional<std::string_view> TBatchLane::Whole(std::size_t Slot) const {
  if (Slot >= FFetched) return std::nullopt;
  const int32_t read = FRead[Slot];
  if (read < 0 || FProbed[Slot] != 0) return std::nullopt;
  return std::string_view(FBuffers.get() + Slot * WholeUpTo, static_cast<std::size_t>(read));
}

}  // namespace rtl::posix
