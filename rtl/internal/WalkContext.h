// What one search's walk lists through, made from the search's options: the host's read-ahead
// machinery (threads that list directories ahead of the walk and may search a content search's
// small files, the listing kept for a directory's second listing, directories opened by their
// whole path in one call) and the bounds it keeps to. The worker makes one at the start of its
// search, lists every directory through it, and ends it before its last event; each of its
// listings is read through FindNext and closed with FindClose, like any other (see Listing.h),
// and closed before the context ends.
//
// A listing taken through the context is the one that the walk would have read itself: what was
// read ahead is taken only where reading again could not tell otherwise. Hosts without such
// machinery list every directory at the walk's request.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "rtl/SearchRec.h"
#include "rtl/WalkOptions.h"
#include "rtl/internal/Listing.h"

namespace rtl {

// What the walk knows of the time since its last listing, when it lists the same directory again.
// Unknown: anything may have changed the directory. NothingChanged: the walk changed nothing and
// ran nothing that might have (no handler, no pause), so what the last listing read may be taken
// without looking at the directory again; a change by others meanwhile is then seen as if it had
// come just after the second listing, which it may as well have done.
enum class TSinceLastListing { Unknown, NothingChanged };

// How the helpers of a walk learn what became of its search; asked often, from any thread.
struct TWalkControl {
  std::function<bool()> Stopped;
  // A paused search reads nothing, ahead of the walk included.
  std::function<bool()> Paused;
};

// What a content search asks of the files in the directories listed ahead.
struct TFileScan {
  // The files that the walk will search: those whose names this mask matches.
  std::string Mask;
  // A shorter file holds no match, whatever reading it gives (a virtual file system's files
  // report 0 bytes).
  int64_t ShortestFile = 0;
  // Whether a whole file's bytes hold what the search looks for; called on the host's threads,
  // several at once.
  std::function<bool(std::string_view Bytes)> Holds;
};

class TWalkContext {
 public:
  // Made on the walking thread, whose priority the host's threads follow. Scan is what a content
  // search has them search for, when they may.
  TWalkContext(const TWalkOptions& Options, TWalkControl Control,
               std::optional<TFileScan> Scan = std::nullopt);
  ~TWalkContext();
  TWalkContext(const TWalkContext&) = delete;
  TWalkContext& operator=(const TWalkContext&) = delete;

  // Makes ready, on the thread that starts a search and before its walking thread exists, what
  // that walk's threads will share: the kernel grows a process's descriptor table at once while
  // one thread has it, but makes every growth wait for a grace period (some 20 ms) once several
  // share it.
  static void PrepareFor(const TWalkOptions& Options);

  // The options as the machine bounds them: as many threads as it leaves room for.
  const TWalkOptions& Options() const;

  // As rtl::FindFirst (Listing.h). A listing for subdirectories (TFindDetail::NameAndKind,
  // directories not excluded) has the directories that it yields listed ahead of the walk, then
  // those below them, in the walk's depth-first order.
  int FindFirst(const std::string& Path, int Attr, TSearchRec& F,
                TFindDetail Detail = TFindDetail::Full,
                TSinceLastListing Since = TSinceLastListing::Unknown);

  // Whether Entry, a file that an open listing of this context returned, holds what the scan
  // looks for, when it was searched ahead and is unchanged since: still the very file that was
  // read, with the same size and times, which had settled before it was read. Entry then has the
  // size, time and read-only of the file as it is now. Nothing otherwise: the caller reads it.
  std::optional<bool> TakeScannedAhead(TSearchRec& Entry) const;
  // Whether Entry was searched ahead at all; looks nothing up.
  bool WasScannedAhead(const TSearchRec& Entry) const;

  // Whether the entries of Entry's open listing are still of the kinds it gave them: its
  // directory is as it was read, which no entry's replacement leaves it. One look at the directory.
  bool KindsHold(const TSearchRec& Entry) const;

  // Right after an open of the walk's failed: true when it failed for want of descriptors and the
  // context gave back some that it held, so that the open is worth trying again. Its own listings
  // ask for this themselves.
  bool GiveBackDescriptors();

  struct TState;

 private:
  std::unique_ptr<TState> FState;
};

}  // namespace rtl
