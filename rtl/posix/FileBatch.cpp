#include "rtl/FileBatch.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>

#include "rtl/posix/EntryDetails.h"
#include "rtl/posix/IoRing.h"
#include "rtl/posix/ListingDirectory.h"

namespace rtl {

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
// A batch still under way after this waits for something other than a page cache or a disk: a
// device that took a listed file's place after the listing, or a file system that hangs. What is
// left is cancelled, and those files are read the usual way, which refuses what is not a regular
// file; a disk this slow loses no more than the batch.
constexpr std::chrono::milliseconds CancelAfter{1000};

uint64_t Tag(std::size_t File, TStep Step) {
  return File * Steps + Step;
}

}  // namespace

struct TFileBatch::TState {
  posix::TIoRing Ring{static_cast<unsigned>(Capacity * Steps), static_cast<unsigned>(Capacity)};
  // Left uncleared: a page costs memory only once a file has been read into it.
  std::unique_ptr<char[]> Buffers{new char[Capacity * WholeUpTo]};
  std::array<char, Capacity> Beyond{};
  std::array<int32_t, Capacity> Read{};
  std::array<int32_t, Capacity> Probed{};
  std::array<bool, Capacity> Opened{};
  std::array<int32_t, Capacity> Closed{};
  std::size_t Fetched = 0;

  // A file that the check refused is still open in its direct descriptor, its close cancelled
  // with the rest of its chain. Rare: a FIFO in a listed file's place.
  void CloseRefused() {
    bool any = false;
    for (std::size_t file = 0; file < Fetched; ++file) {
      if (!Opened[file] || Closed[file] != -ECANCELED) continue;
      io_uring_sqe* close = Ring.Queue();
      close->opcode = IORING_OP_CLOSE;
      close->file_index = static_cast<unsigned>(file) + 1;
      close->user_data = Tag(file, Closing);
      any = true;
    }
    if (any) Ring.SubmitAndWait([](uint64_t, int32_t) {}, CancelAfter);
  }
};

TFileBatch::TFileBatch() : FState(std::make_unique<TState>()) {
  if (!FState->Ring.Ready()) FState.reset();
}

TFileBatch::~TFileBatch() = default;

void TFileBatch::Fetch(std::span<const TSearchRec> Entries) {
  if (!FState || !FState->Ring.Ready()) return;
  TState& state = *FState;
  state.Fetched = std::min(Entries.size(), Capacity);
  state.Read.fill(-1);
  state.Probed.fill(-1);
  state.Opened.fill(false);
  state.Closed.fill(0);
  for (std::size_t file = 0; file < state.Fetched; ++file) {
    // Only what the listing saw as a regular file: a FIFO that a writer holds open would keep the
    // read waiting, and would lose to it what it reads. TFileReader refuses the rest.
    if ((Entries[file].Attr & faArchive) == 0) continue;
    const int directory = posix::ListingDirectory(Entries[file]);
    if (directory < 0) continue;
    const auto slot = static_cast<unsigned>(file);
    // The ring has room for every step of Capacity files, so none of these is refused.
    io_uring_sqe* open = state.Ring.Queue();
    io_uring_sqe* check = state.Ring.Queue();
    io_uring_sqe* read = state.Ring.Queue();
    io_uring_sqe* probe = state.Ring.Queue();
    io_uring_sqe* close = state.Ring.Queue();
    open->opcode = IORING_OP_OPENAT;
    open->fd = directory;
    open->addr = reinterpret_cast<uint64_t>(Entries[file].Name.c_str());
    open->open_flags = OpenFlags;
    open->file_index = slot + 1;
    open->flags = IOSQE_IO_LINK;
    open->user_data = Tag(file, Opening);
    check->opcode = IORING_OP_FADVISE;
    check->fd = static_cast<int>(slot);
    check->flags = IOSQE_FIXED_FILE | IOSQE_IO_LINK;
    check->fadvise_advice = POSIX_FADV_NORMAL;
    check->user_data = Tag(file, Checking);
    read->opcode = IORING_OP_READ;
    read->fd = static_cast<int>(slot);
    read->flags = IOSQE_FIXED_FILE | IOSQE_IO_HARDLINK;
    read->addr = reinterpret_cast<uint64_t>(state.Buffers.get() + file * WholeUpTo);
    read->len = static_cast<uint32_t>(WholeUpTo);
    read->off = AtPosition;
    read->user_data = Tag(file, Reading);
    probe->opcode = IORING_OP_READ;
    probe->fd = static_cast<int>(slot);
    probe->flags = IOSQE_FIXED_FILE | IOSQE_IO_HARDLINK;
    probe->addr = reinterpret_cast<uint64_t>(&state.Beyond[file]);
    probe->len = 1;
    probe->off = AtPosition;
    probe->user_data = Tag(file, Probing);
    close->opcode = IORING_OP_CLOSE;
    close->file_index = slot + 1;
    close->user_data = Tag(file, Closing);
  }
  const bool submitted = state.Ring.SubmitAndWait(
      [&state](uint64_t UserData, int32_t Result) {
        if (UserData % Steps == Reading) state.Read[UserData / Steps] = Result;
        if (UserData % Steps == Probing) state.Probed[UserData / Steps] = Result;
        if (UserData % Steps == Opening) state.Opened[UserData / Steps] = Result >= 0;
        if (UserData % Steps == Closing) state.Closed[UserData / Steps] = Result;
      },
      CancelAfter);
  // The buffers stay: the kernel may still be filling them.
  if (!submitted) {
    state.Fetched = 0;
    return;
  }
  state.CloseRefused();
}

std::optional<std::string_view> TFileBatch::Whole(std::size_t Index) const {
  if (!FState || Index >= FState->Fetched) return std::nullopt;
  const int32_t read = FState->Read[Index];
  if (read < 0 || FState->Probed[Index] != 0) return std::nullopt;
  return std::string_view(FState->Buffers.get() + Index * WholeUpTo,
                          static_cast<std::size_t>(read));
}

bool TFileBatch::LookUp(TSearchRec& Entry) {
  const int directory = posix::ListingDirectory(Entry);
  struct stat status {};
  if (directory < 0 || !posix::LookUpInDirectory(directory, Entry.Name.c_str(), status) ||
      !S_ISREG(status.st_mode))
    return false;
  posix::SetLookedUpDetails(Entry, status);
  return true;
}

}  // namespace rtl
