// Reading the small files of an open listing several at a time. Searching many small files costs
// four calls to the kernel per file (open, look up, read, close), far more than their bytes do;
// where the host can, a batch hands all of them over in one call. A file comes back whole when it
// holds at most WholeUpTo bytes and all of them could be read in the batch, else not at all, and
// then is read the usual way, by TFileReader. Hosts that cannot batch fetch nothing.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "rtl/SearchRec.h"
#include "rtl/internal/Tuning.h"

namespace rtl {

class TFileBatch {
 public:
  static constexpr std::size_t Capacity = tuning::BatchCapacity;
  static constexpr std::size_t WholeUpTo = tuning::WholeUpTo;

  // Made on the thread that fetches; the host may tie the batch to it, and may read on threads
  // of its own beside it, which then run at that thread's priority and end with the batch. At
  // most Rings rings read a batch, one of them on the fetching thread; with none, nothing is
  // fetched.
  explicit TFileBatch(std::size_t Rings);
  ~TFileBatch();
  TFileBatch(const TFileBatch&) = delete;
  TFileBatch& operator=(const TFileBatch&) = delete;

  // Reads those of the first Capacity of Entries, records that an open listing returned, that the
  // listing saw as regular files, opened as TFileReader opens them (without following a final
  // link, without blocking). What was read before is forgotten. Nothing but a regular file is
  // ever opened: where their listing may no longer tell their kinds (KindsHold false), each is
  // looked at by its name first.
  void Fetch(std::span<const TSearchRec> Entries, bool KindsHold);
  // The bytes of the Index-th fetched entry, read in one go, when they were the whole file; nothing
  // when it was not fetched, could not be read whole, or is longer than WholeUpTo. They stay valid
  // until the next Fetch. No file stays open meanwhile.
  std::optional<std::string_view> Whole(std::size_t Index) const;
  // Gives Entry, a record of a file that was fetched whole, the size, time and read-only of what
  // its name in the listing holds now; false when that is no longer a regular file.
  static bool LookUp(TSearchRec& Entry);

 private:
  struct TState;
  std::unique_ptr<TState> FState;
};

}  // namespace rtl
