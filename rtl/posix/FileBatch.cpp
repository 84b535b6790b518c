#include "rtl/FileBatch.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>

#include "rtl/posix/EntryDetails.h"
#include "rtl/posix/IoRing.h"
#include "rtl/posix/ListingDirectory.h"

namespace rtl {

namespace {

// As TFileReader opens a file, but without close-on-exec, which a direct descriptor cannot carry
// (it is never a descriptor of the process). Not blocking also means that a read which would
// wait for the disk fails instead; the file is then read the usual way.
constexpr int OpenFlags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW;

// Each file takes three linked requests: open into a direct descriptor, read, close.
enum TStep : uint64_t { Opening, Reading, Closing };
constexpr uint64_t Steps = 3;

uint64_t Tag(std::size_t File, TStep Step) {
  return File * Steps + Step;
}

}  // namespace

struct TFileBatch::TState {
  posix::TIoRing Ring{static_cast<unsigned>(Capacity * Steps), static_cast<unsigned>(Capacity)};
  // Left uncleared: a page costs memory only once a file has been read into it.
  std::unique_ptr<char[]> Buffers{new char[Capacity * WholeBelow]};
  std::array<int32_t, Capacity> Read{};
  std::size_t Fetched = 0;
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
  for (std::size_t file = 0; file < state.Fetched; ++file) {
    const int directory = posix::ListingDirectory(Entries[file]);
    if (directory < 0) continue;
    const auto slot = static_cast<unsigned>(file);
    io_uring_sqe* open = state.Ring.Queue();
    io_uring_sqe* read = state.Ring.Queue();
    io_uring_sqe* close = state.Ring.Queue();
    open->opcode = IORING_OP_OPENAT;
    open->fd = directory;
    open->addr = reinterpret_cast<uint64_t>(Entries[file].Name.c_str());
    open->open_flags = OpenFlags;
    open->file_index = slot + 1;
    open->flags = IOSQE_IO_LINK;
    open->user_data = Tag(file, Opening);
    read->opcode = IORING_OP_READ;
    read->fd = static_cast<int>(slot);
    read->flags = IOSQE_FIXED_FILE | IOSQE_IO_LINK;
    read->addr = reinterpret_cast<uint64_t>(state.Buffers.get() + file * WholeBelow);
    read->len = static_cast<uint32_t>(WholeBelow);
    read->user_data = Tag(file, Reading);
    // Closed whether or not the read went well; only a failed open cancels it.
    close->opcode = IORING_OP_CLOSE;
    close->file_index = slot + 1;
    close->user_data = Tag(file, Closing);
  }
  const bool submitted = state.Ring.SubmitAndWait([&state](uint64_t UserData, int32_t Result) {
    if (UserData % Steps == Reading) state.Read[UserData / Steps] = Result;
  });
  // The buffers stay: the kernel may still be filling them.
  if (!submitted) state.Fetched = 0;
}

std::optional<std::string_view> TFileBatch::Whole(std::size_t Index) const {
  if (!FState || Index >= FState->Fetched) return std::nullopt;
  const int32_t read = FState->Read[Index];
  if (read < 0 || static_cast<std::size_t>(read) >= WholeBelow) return std::nullopt;
  return std::string_view(FState->Buffers.get() + Index * WholeBelow,
                          static_cast<std::size_t>(read));
}

bool TFileBatch::LookUp(TSearchRec& Entry) {
  const int directory = posix::ListingDirectory(Entry);
  struct stat status {};
  if (directory < 0 ||
      ::fstatat(directory, Entry.Name.c_str(), &status, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT) !=
          0 ||
      !S_ISREG(status.st_mode))
    return false;
  posix::SetLookedUpDetails(Entry, status);
  return true;
}

}  // namespace rtl
