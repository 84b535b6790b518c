#include "search/KvnFind.h"

#include <cstddef>
#include <limits>
#include <memory>
#include <string>

#include "rtl/internal/TextCompare.h"
#include "rtl/internal/ThreadHost.h"
#include "rtl/internal/Tuning.h"
#include "search/ContentScan.h"
#include "search/ContentSource.h"
#include "search/Search.h"

namespace search {

TFindThread::TFindThread()
    : rtl::TThread(true), FCompletedCall([this] {
        if (!Terminated() && FCompletedHandler) FCompletedHandler(this);
      }) {
  // Deep enough for the deepest walk that the path limit allows, whatever the process's limit.
  SetStackSize(rtl::tuning::WorkerStack);
}

TFindThread::~TFindThread() {
  TerminateAndWait();
}

void TFindThread::Execute() {
  rtl::NameCurrentThread(WorkerThreadName);
  if (!FMatchCase) FText = rtl::LowerCaseAscii(FText);
  bool searched = false;
  {
    TSearch search(*this);
    searched = search.SearchDrives();
  }
  // The search's helpers are gone before the last event, so that nothing they hold stays open
  // after it.
  if (searched && !CheckTerminated()) DoCompleted();
}

void TFindThread::DoCompleted() {
  Synchronize(FCompletedCall);
}

namespace {

// Closes a listing however the walk leaves it, by a handler's exception too: a listing ends
// before the walk's context does.
class TClosedOnExit {
 public:
  explicit TClosedOnExit(rtl::TSearchRec& Listing) : FListing(Listing) {}
  ~TClosedOnExit() { rtl::FindClose(FListing); }
  TClosedOnExit(const TClosedOnExit&) = delete;
  TClosedOnExit& operator=(const TClosedOnExit&) = delete;

 private:
  rtl::TSearchRec& FListing;
};

int32_t TextLength(const std::string& Text) {
  constexpr std::size_t longest = std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(Text.size() < longest ? Text.size() : longest);
}

}  // namespace

TFindThread::TSearch::TSearch(TFindThread& Thread)
    : FThread(Thread),
      FTextLen(TextLength(Thread.FText)),
      FChangeDirectoryCall([this] {
        if (!FThread.Terminated() && FThread.FChangeDirHandler)
          FThread.FChangeDirHandler(&FThread, FDirectory);
      }),
      FFileFoundCall([this] {
        if (!FThread.Terminated() && FThread.FFileFoundHandler)
          FThread.FFileFoundHandler(&FThread, FDirectory, FFileInfo);
      }),
      FScanner(FTextLen > 0 ? std::make_shared<const TTextScanner>(Thread.FText, Thread.FMatchCase)
                            : nullptr),
      FWalk(Thread.FWalkOptions, Control(), FilesToScanAhead()) {
  for (const std::string& entry : FThread.FFileList) FFileKeys.insert(rtl::CaseKey(entry));
  // Made on this thread, which the host may tie its rings to.
  if (FScanner)
    FContent = std::make_unique<TContentSource>(
        FWalk, *FScanner, FDirectory,
        TContentSource::TWorker{[this] { return FThread.CheckTerminated(); },
                                [this] { return FThread.Suspended(); },
                                [this] { return FThread.PausesWaited(); }});
}

TFindThread::TSearch::~TSearch() = default;

rtl::TWalkControl TFindThread::TSearch::Control() {
  return {[this] { return FThread.Terminated(); }, [this] { return FThread.Suspended(); }};
}

std::optional<rtl::TFileScan> TFindThread::TSearch::FilesToScanAhead() const {
  // A list of files passes few of those that the mask matches: the others need not be read.
  if (!FScanner || FThread.FFileList.Count() > 0) return std::nullopt;
  return rtl::TFileScan{FThread.FMask, FTextLen, [scanner = FScanner](std::string_view bytes) {
                          return scanner->Contains(bytes);
                        }};
}

bool TFindThread::TSearch::SearchDrives() {
  for (const char drive : FThread.FDriveLetters) {
    if (FThread.FDirList.Count() > 0) {
      for (const std::string& entry : FThread.FDirList) {
        if (FThread.CheckTerminated()) return false;
        const std::size_t colon = entry.find(':');
        if (colon == std::string::npos) {
          std::string path{drive, ':'};
          if (!entry.empty() && entry.front() != '\\') path += '\\';
          SearchDirectory(path + entry);
        } else if (colon == 1 && rtl::LowerAscii(entry.front()) == rtl::LowerAscii(drive)) {
          SearchDirectory(entry);
        }
      }
    } else {
      if (FThread.CheckTerminated()) return false;
      SearchDirectory(std::string{drive, ':'});
    }
  }
  return true;
}

void TFindThread::TSearch::SearchDirectory(const std::string& directory) {
  FDirectory = directory;
  DoChangeDirectory();
  if (FThread.CheckTerminated()) return;
  const unsigned reported = FReported;
  const unsigned pauses = FThread.PausesWaited();
  MatchFiles(directory);
  if (FThread.CheckTerminated()) return;
  // Only a handler for a hit, or whoever acted during a pause, may have changed the directory
  // because of what the search did in it.
  const rtl::TSinceLastListing since = FReported == reported && FThread.PausesWaited() == pauses
                                           ? rtl::TSinceLastListing::NothingChanged
                                           : rtl::TSinceLastListing::Unknown;

  rtl::TSearchRec entry;
  if (FWalk.FindFirst(directory + "\\*", rtl::faDirectory, entry, rtl::TFindDetail::NameAndKind,
                      since) != 0)
    return;
  const TClosedOnExit closed(entry);
  do {
    // A link is not followed, as it may lead back up the tree and the walk would never end.
    if ((entry.Attr & (rtl::faDirectory | rtl::faReparsePoint)) == rtl::faDirectory &&
        entry.Name != "." && entry.Name != "..")
      SearchDirectory(directory + "\\" + entry.Name);
  } while (!FThread.CheckTerminated() && rtl::FindNext(entry) == 0);
}

void TFindThread::TSearch::MatchFiles(const std::string& directory) {
  if (FThread.CheckTerminated()) return;
  rtl::TSearchRec entry;
  // A content search opens every file it hands over; the opened file tells its size and time, so
  // the listing need not look each entry up as well (which would cost a quarter more over small
  // files). A file that grew since it was listed is then searched over all it holds.
  const rtl::TFindDetail detail = FContent ? rtl::TFindDetail::WhenOpened : rtl::TFindDetail::Full;
  if (FWalk.FindFirst(directory + "\\" + FThread.FMask, rtl::faAnyFile, entry, detail) != 0) return;
  const TClosedOnExit closed(entry);
  // Once, not for every entry: a write would make the main thread fetch it anew for each hit.
  FDirectory = directory;
  const auto hit = [this](rtl::TSearchRec& File) {
    FFileInfo = std::move(File);
    DoFileFound();
  };
  do {
    if (entry.Name == "." || entry.Name == "..") continue;
    if (!FFileKeys.empty() && !PassesFileList(entry.Name)) continue;
    if (!FContent) {
      FFileInfo = entry;
      DoFileFound();
    } else if ((entry.Attr & rtl::faDirectory) == 0) {
      FContent->Add(entry, hit);
    }
    // A stopped worker delivers nothing more, so the rest of a long listing is not worth reading.
  } while (!FThread.CheckTerminated() && rtl::FindNext(entry) == 0);
  // While the listing is open: the files are opened relative to it.
  if (FContent) FContent->Flush(hit);
}

bool TFindThread::TSearch::PassesFileList(const std::string& name) const {
  const auto listed = [this](const std::string& text) {
    return FFileKeys.count(rtl::CaseKey(text)) != 0;
  };
  if (listed(name)) return true;
  if (listed(FDirectory + "\\" + name)) return true;
  const std::string belowRoot = FDirectory.size() > 3 ? FDirectory.substr(3, 255) : std::string();
  return listed(belowRoot + "\\" + name);
}

void TFindThread::TSearch::DoChangeDirectory() {
  FThread.Synchronize(FChangeDirectoryCall);
}

void TFindThread::TSearch::DoFileFound() {
  ++FReported;
  FThread.Synchronize(FFileFoundCall);
}

}  // namespace search
