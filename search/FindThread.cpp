#include "search/KvnFind.h"

#include <cstddef>
#include <limits>
#include <memory>
#include <string>

#include "rtl/internal/FileBatch.h"
#include "rtl/internal/ListingReadAhead.h"
#include "rtl/internal/TextCompare.h"
#include "search/ContentScan.h"

namespace search {

TFindThread::TFindThread()
    : rtl::TThread(true),
      FChangeDirectoryCall([this] {
        if (!Terminated() && FChangeDirHandler) FChangeDirHandler(this, FDirectory);
      }),
      FFileFoundCall([this] {
        if (!Terminated() && FFileFoundHandler) FFileFoundHandler(this, FDirectory, FFileInfo);
      }),
      FCompletedCall([this] {
        if (!Terminated() && FCompletedHandler) FCompletedHandler(this);
      }) {}

TFindThread::~TFindThread() {
  TerminateAndWait();
}

void TFindThread::Execute() {
  constexpr std::size_t longest = std::numeric_limits<int32_t>::max();
  FTextLen = static_cast<int32_t>(FText.size() < longest ? FText.size() : longest);
  if (!FMatchCase) FText = rtl::LowerCaseAscii(FText);
  if (FTextLen > 0) {
    FScanner = std::make_unique<TTextScanner>(FText, FMatchCase);
    // Made on this thread, which the host may tie it to.
    FBatch = std::make_unique<rtl::TFileBatch>();
    FReadAhead = 1;
  }
  FFileKeys.clear();
  for (const std::string& entry : FFileList) FFileKeys.insert(rtl::CaseKey(entry));
  FListingsAhead = std::make_unique<rtl::TListingReadAhead>(FilesToScanAhead());
  const bool searched = SearchDrives();
  // Gone before the last event, so that nothing they hold stays open after it.
  FListingsAhead.reset();
  FBatch.reset();
  if (searched && !CheckTerminated()) DoCompleted();
}

std::optional<rtl::TFileScan> TFindThread::FilesToScanAhead() const {
  // A list of files passes few of those that the mask matches: the others need not be read.
  if (!FScanner || !FFileKeys.empty()) return std::nullopt;
  const TTextScanner* scanner = FScanner.get();
  return rtl::TFileScan{FMask, FTextLen,
                        [scanner](std::string_view bytes) { return scanner->Contains(bytes); },
                        [this] { return Suspended(); }};
}

bool TFindThread::SearchDrives() {
  for (const char drive : FDriveLetters) {
    if (FDirList.Count() > 0) {
      for (const std::string& entry : FDirList) {
        if (CheckTerminated()) return false;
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
      if (CheckTerminated()) return false;
      SearchDirectory(std::string{drive, ':'});
    }
  }
  return true;
}

void TFindThread::SearchDirectory(const std::string& directory) {
  FDirectory = directory;
  DoChangeDirectory();
  if (CheckTerminated()) return;
  const unsigned reported = FReported;
  const unsigned pauses = PausesWaited();
  MatchFiles(directory);
  if (CheckTerminated()) return;
  // Only a handler for a hit, or whoever acted during a pause, may have changed the directory
  // because of what the search did in it.
  const rtl::TSinceLastListing since = FReported == reported && PausesWaited() == pauses
                                           ? rtl::TSinceLastListing::NothingChanged
                                           : rtl::TSinceLastListing::Unknown;

  rtl::TSearchRec entry;
  if (rtl::FindFirst(directory + "\\*", rtl::faDirectory, entry, rtl::TFindDetail::NameAndKind,
                     since) != 0)
    return;
  do {
    if ((entry.Attr & rtl::faDirectory) != 0 && entry.Name != "." && entry.Name != "..")
      SearchDirectory(directory + "\\" + entry.Name);
  } while (!CheckTerminated() && rtl::FindNext(entry) == 0);
  rtl::FindClose(entry);
}

void TFindThread::MatchFiles(const std::string& directory) {
  if (CheckTerminated()) return;
  rtl::TSearchRec entry;
  // A content search opens every file it hands over; the opened file tells its size and time, so
  // the listing need not look each entry up as well (which would cost a quarter more over small
  // files). A file that grew since it was listed is then searched over all it holds.
  const rtl::TFindDetail detail =
      FTextLen > 0 ? rtl::TFindDetail::WhenOpened : rtl::TFindDetail::Full;
  if (rtl::FindFirst(directory + "\\" + FMask, rtl::faAnyFile, entry, detail) != 0) return;
  // Once, not for every entry: a write would make the main thread fetch it anew for each hit.
  FDirectory = directory;
  do {
    if (entry.Name == "." || entry.Name == "..") continue;
    if (!FFileKeys.empty() && !PassesFileList(entry.Name)) continue;
    if (FTextLen < 1) {
      FFileInfo = entry;
      DoFileFound();
    } else if ((entry.Attr & rtl::faDirectory) == 0 && !ShorterThanText(entry)) {
      QueueForContent(entry);
    }
    // A stopped worker delivers nothing more, so the rest of a long listing is not worth reading.
  } while (!CheckTerminated() && rtl::FindNext(entry) == 0);
  // While the listing is open: the batch opens its files relative to it.
  SearchQueued();
  rtl::FindClose(entry);
}

// Only where the listing read the size (a host whose listing carries it always does): elsewhere
// the opened file tells it, and opening costs no more than a look-up would.
bool TFindThread::ShorterThanText(const rtl::TSearchRec& entry) const {
  return entry.FindData != nullptr && entry.FullSize() < static_cast<int64_t>(FTextLen);
}

bool TFindThread::PassesFileList(const std::string& name) const {
  const auto listed = [this](const std::string& text) {
    return FFileKeys.count(rtl::CaseKey(text)) != 0;
  };
  if (listed(name)) return true;
  if (listed(FDirectory + "\\" + name)) return true;
  const std::string belowRoot = FDirectory.size() > 3 ? FDirectory.substr(3, 255) : std::string();
  return listed(belowRoot + "\\" + name);
}

void TFindThread::DoChangeDirectory() {
  Synchronize(FChangeDirectoryCall);
}

void TFindThread::DoFileFound() {
  ++FReported;
  Synchronize(FFileFoundCall);
}

void TFindThread::DoCompleted() {
  Synchronize(FCompletedCall);
}

}  // namespace search
