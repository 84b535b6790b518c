#include "search/KvnFind.h"

#include <algorithm>
#include <optional>
#include <span>

#include "rtl/internal/FileBatch.h"
#include "rtl/internal/FileReader.h"
#include "rtl/internal/ScannedAhead.h"
#include "search/ContentScan.h"
#include "search/FileContent.h"

namespace search {

void TFindThread::QueueForContent(const rtl::TSearchRec& entry) {
  FQueued.push_back(entry);
  if (FQueued.size() == rtl::TFileBatch::Capacity) SearchQueued();
}

void TFindThread::SearchQueued() {
  std::size_t next = 0;
  // Heeds a pause before each batch as well: a paused search reads no file.
  while (next < FQueued.size() && !CheckTerminated()) {
    // Looked at only now, after the handlers for the files before it have run.
    if (const std::optional<bool> holds = rtl::TakeScannedAhead(FQueued[next])) {
      FFileInfo = std::move(FQueued[next++]);
      if (*holds) DoFileFound();
      continue;
    }
    const std::size_t first = next;
    // Those scanned ahead stay out of the batch: they are most likely unchanged.
    std::size_t count = 1;
    while (count < FReadAhead && first + count < FQueued.size() &&
           !rtl::WasScannedAhead(FQueued[first + count]))
      ++count;
    FBatch->Fetch(std::span(FQueued).subspan(first, count));
    // A pause, or a handler that ran for a hit, may have changed the files read ahead: those not
    // searched yet are read again.
    const unsigned pauses = PausesWaited();
    bool found = false;
    while (!found && next < first + count && !CheckTerminated() && PausesWaited() == pauses) {
      const std::optional<std::string_view> bytes = FBatch->Whole(next - first);
      FFileInfo = std::move(FQueued[next++]);
      found = bytes ? SearchFetched(*bytes) : SearchContent();
    }
    // Read ahead only as far as files turn out not to hold the text, so that where most do, each
    // file is still read once.
    FReadAhead = found ? 1 : std::min(2 * FReadAhead, rtl::TFileBatch::Capacity);
  }
  FQueued.clear();
}

bool TFindThread::SearchFetched(std::string_view bytes) {
  // Looked up only for a hit: the record reports what the file is now, as an opened file's does.
  // A file whose size is below the text's is not searched, whatever reading it gives (a virtual
  // file system's files report 0 bytes), just as when it is read the usual way.
  if (!FScanner->Contains(bytes) || !rtl::TFileBatch::LookUp(FFileInfo) ||
      FFileInfo.FullSize() < FTextLen)
    return false;
  DoFileFound();
  return true;
}

bool TFindThread::SearchContent() {
  rtl::TFileReader file;
  if (!file.OpenEntry(FFileInfo, FDirectory)) return false;
  // The full size: the record's 32-bit size would skip files of 2 GiB and more, and search larger
  // ones only over their size modulo 4 GiB.
  if (FFileInfo.FullSize() < FTextLen) return false;
  const bool found =
      FileHoldsText(file, FFileInfo.FullSize(), *FScanner, FReadBuffer,
                    {[this] { return CheckTerminated(); }, [this] { return Suspended(); }});
  // Closed before the report, so that the file is not held open while a handler runs.
  file.Close();
  if (found) DoFileFound();
  return found;
}

}  // namespace search
