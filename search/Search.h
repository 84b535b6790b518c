// One search as its worker carries it out: the plan, the depth-first walk, the matching of each
// directory's entries and the relays that deliver the events on the main thread. Made by the
// worker's Execute on its own thread, from the worker's settings, and gone when Execute returns.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>

#include "rtl/SearchRec.h"
#include "rtl/internal/WalkContext.h"
#include "search/KvnFind.h"

namespace search {

// What the host's tools (top, ps, a debugger) show for a search's worker.
constexpr const char* WorkerThreadName = "kvn-worker";

class TContentSource;
class TTextScanner;

class TFindThread::TSearch {
 public:
  explicit TSearch(TFindThread& Thread);
  ~TSearch();
  TSearch(const TSearch&) = delete;
  TSearch& operator=(const TSearch&) = delete;

  // The plan: every drive and starting directory in turn. False when stopped before the end.
  bool SearchDrives();

 private:
  void SearchDirectory(const std::string& directory);
  void MatchFiles(const std::string& directory);
  bool PassesFileList(const std::string& name) const;
  // What the walk's helpers may search for in the files of the directories they list ahead.
  std::optional<rtl::TFileScan> FilesToScanAhead() const;
  rtl::TWalkControl Control();
  void DoChangeDirectory();
  void DoFileFound();

  TFindThread& FThread;
  const int32_t FTextLen;
  // Hits reported so far: whether a handler has run since a listing.
  unsigned FReported = 0;
  // FFileList by rtl::CaseKey, so that each look-up is one probe instead of a scan.
  std::unordered_set<std::string> FFileKeys;
  // The calls that Synchronize hands over, made once, so that the main thread finds each where it
  // has found it before rather than in a new object on this thread's stack.
  const std::function<void()> FChangeDirectoryCall;
  const std::function<void()> FFileFoundCall;
  // What the handlers are given. The worker rewrites them for every event, so they start a cache
  // line of their own: the main thread then fetches only them from this thread, not the handlers.
  alignas(64) rtl::TSearchRec FFileInfo;
  std::string FDirectory;
  // Shared with the walk's helpers, which may search files ahead with it.
  std::shared_ptr<const TTextScanner> FScanner;
  // Made last and gone first: its listings and helpers serve the members above.
  rtl::TWalkContext FWalk;
  std::unique_ptr<TContentSource> FContent;
};

}  // namespace search
