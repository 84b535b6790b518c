// Listing directories ahead of a depth-first walk. Once the walk's own work per directory is
// small, most of its time goes to the kernel listing one directory after the next. While the
// walking thread handles one directory, threads of the host's own may list those that it will
// enter next, in the order it will enter them, and hand each listing over when it gets there.
// A listing read ahead is taken only where reading it again could not tell otherwise: it is of
// the directory that the walk lists, unchanged since, and that had not changed just before it
// was read; else the walk reads for itself. Hosts that cannot list ahead list nothing ahead.
//
// A content search may have those threads search the small files of each directory as well, so
// that the walk, when it gets there, need only look at each to tell that it is still as it was
// read (see ScannedAhead.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace rtl {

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
  // Whether the search is paused, asked before each file: a paused search reads no file. Called
  // on the host's threads, several at once.
  std::function<bool()> Paused;
};

class TListingReadAhead {
 public:
  // Made on the walking thread. From then on, each of its listings for subdirectories
  // (TFindDetail::NameAndKind, directories not excluded) has the directories that it yields
  // listed ahead, then theirs, in the walk's order, and their files scanned by Scan when given.
  // The host's threads run at the walking thread's priority and end with this. As many list as
  // the processors that the walking thread may use leave to spare.
  explicit TListingReadAhead(std::optional<TFileScan> Scan = std::nullopt);
  // With at most Listers threads; none, and the walk lists every directory itself.
  explicit TListingReadAhead(std::size_t Listers, std::optional<TFileScan> Scan = std::nullopt);
  ~TListingReadAhead();
  TListingReadAhead(const TListingReadAhead&) = delete;
  TListingReadAhead& operator=(const TListingReadAhead&) = delete;

 private:
  struct TState;
  std::unique_ptr<TState> FState;
};

}  // namespace rtl
