// Listing directories ahead of a depth-first walk. Once the walk's own work per directory is
// small, most of its time goes to the kernel listing one directory after the next. While the
// walking thread handles one directory, threads of the host's own may list those that it will
// enter next, in the order it will enter them, and hand each listing over when it gets there.
// A listing read ahead is taken only where reading it again could not tell otherwise: it is of
// the directory that the walk lists, unchanged since, and that had not changed just before it
// was read; else the walk reads for itself. Hosts that cannot list ahead list nothing ahead.
#pragma once

#include <cstddef>
#include <memory>

namespace rtl {

class TListingReadAhead {
 public:
  // Made on the walking thread. From then on, each of its listings for subdirectories
  // (TFindDetail::NameAndKind, directories not excluded) has the directories that it yields
  // listed ahead, then theirs, in the walk's order. The host's threads run at the walking
  // thread's priority and end with this. As many list as the processors that the walking thread
  // may use leave to spare.
  TListingReadAhead();
  // With at most Listers threads; none, and the walk lists every directory itself.
  explicit TListingReadAhead(std::size_t Listers);
  ~TListingReadAhead();
  TListingReadAhead(const TListingReadAhead&) = delete;
  TListingReadAhead& operator=(const TListingReadAhead&) = delete;

 private:
  struct TState;
  std::unique_ptr<TState> FState;
};

}  // namespace rtl
