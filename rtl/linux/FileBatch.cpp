#include "rtl/internal/FileBatch.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <new>
#include <optional>
#include <vector>

#include "rtl/internal/HelperThreads.h"
#include "rtl/internal/Tuning.h"
#include "rtl/linux/BatchLane.h"
#include "rtl/linux/LaneThread.h"
#include "rtl/linux/ProcessorShare.h"
#include "rtl/posix/EntryDetails.h"
#include "rtl/posix/ListingDirectory.h"

namespace rtl {

namespace {

constexpr std::size_t MostLanes = tuning::MostRings;
constexpr std::size_t WakeFor = tuning::WakeReaderFor;

}  // namespace

// The thread that fetches reads through a lane of its own, and the other lanes' threads read
// beside it: entry i of a batch goes to lane i modulo the number of lanes that share it.
struct TFileBatch::TState {
  posix::TBatchLane Own;
  THelperThreads Readers{posix::TLaneThread::ThreadName};
  // Every lane made, those that came up without a ring too: each runs until the batch ends.
  std::vector<std::unique_ptr<posix::TLaneThread>> Made;
  std::vector<posix::TLaneThread*> Others;
  std::size_t Fetched = 0;
  std::array<int, Capacity> Directories{};
  std::array<posix::TLaneThread*, MostLanes - 1> Shared{};
  std::size_t Sharing = 0;

  explicit TState(std::size_t Rings) {
    if (!Own.Ready()) return;
    // A lane that cannot be had is done without: fewer lanes read the same files.
    const std::size_t wanted = std::min({posix::ProcessorsToUse(), Rings, MostLanes});
    try {
      while (Lanes() < wanted) {
        Made.push_back(std::make_unique<posix::TLaneThread>(Readers));
        if (!Made.back()->Ready()) break;
        Others.push_back(Made.back().get());
      }
    } catch (const std::bad_alloc&) {
    }
  }

  ~TState() {
    for (const auto& lane : Made) lane->End();
    // They read what the lanes hold until they return.
    Readers.Join();
  }

  std::size_t Lanes() const { return 1 + Others.size(); }
};

TFileBatch::TFileBatch(std::size_t Rings) {
  if (Rings == 0) return;
  FState = std::make_unique<TState>(Rings);
  if (!FState->Own.Ready()) FState.reset();
}

TFileBatch::~TFileBatch() = default;

void TFileBatch::Fetch(std::span<const TSearchRec> Entries, bool KindsHold) {
  if (!FState) return;
  TState& state = *FState;
  state.Fetched = std::min(Entries.size(), Capacity);
  const std::span<const TSearchRec> batch = Entries.first(state.Fetched);
  // Asked here, not by the lanes: a listing may open its directory again when asked for it.
  for (std::size_t entry = 0; entry < batch.size(); ++entry) {
    state.Directories[entry] = posix::ListingDirectory(batch[entry]);
    // What is no longer a regular file is left to the reader, which refuses it unopened.
    struct stat status {};
    if (!KindsHold && state.Directories[entry] >= 0 &&
        (!posix::LookUpInDirectory(state.Directories[entry], batch[entry].Name.c_str(), status) ||
         !S_ISREG(status.st_mode)))
      state.Directories[entry] = -1;
  }
  const std::span<const int> directories(state.Directories.data(), batch.size());
  // The lanes whose threads are awake share the batch. One that has fallen asleep takes longer to
  // wake than a file or two take to read, so it is woken only for a batch of WakeFor files.
  state.Sharing = 0;
  for (posix::TLaneThread* other : state.Others)
    if (state.Sharing + 1 < batch.size() && (batch.size() >= WakeFor || !other->Asleep()))
      state.Shared[state.Sharing++] = other;
  const std::size_t lanes = state.Sharing + 1;
  // A handler may have changed the fetching thread's priority through the worker it is handed:
  // the lanes' threads take it on before they read.
  state.Readers.FollowPriority();
  for (std::size_t other = 0; other < state.Sharing; ++other)
    state.Shared[other]->Begin(batch, directories, other + 1, lanes);
  state.Own.Fetch(batch, directories, 0, lanes);
  for (std::size_t other = 0; other < state.Sharing; ++other) state.Shared[other]->Finish();
}

std::optional<std::string_view> TFileBatch::Whole(std::size_t Index) const {
  if (!FState || Index >= FState->Fetched) return std::nullopt;
  const std::size_t lanes = FState->Sharing + 1;
  const std::size_t lane = Index % lanes;
  const std::size_t slot = Index / lanes;
  return lane == 0 ? FState->Own.Whole(slot) : FState->Shared[lane - 1]->Lane().Whole(slot);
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
