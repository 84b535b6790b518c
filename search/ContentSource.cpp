#include "search/ContentSource.h"

#include <algorithm>
#include <optional>
#include <span>
#include <string_view>

#include "rtl/internal/FileReader.h"
#include "rtl/internal/SharedWork.h"
#include "rtl/internal/Tuning.h"

namespace search {

TContentSource::TContentSource(rtl::TWalkContext& Walk, const TTextScanner& Scanner,
                               const std::string& Directory, TWorker Worker)
    : FWalk(Walk),
      FScanner(Scanner),
      FDirectory(Directory),
      FWorker(std::move(Worker)),
      FBatch(Walk.Options().Rings) {}

TContentSource::~TContentSource() = default;

void TContentSource::Add(const rtl::TSearchRec& File, const THit& Hit) {
  // Only where the listing read the size (a host whose listing carries it always does): elsewhere
  // the opened file tells it, and opening costs no more than a look-up would.
  if (File.FindData != nullptr && File.FullSize() < static_cast<int64_t>(FScanner.Length())) return;
  FQueued.push_back(File);
  if (FQueued.size() == rtl::TFileBatch::Capacity) Flush(Hit);
}

void TContentSource::Flush(const THit& Hit) {
  const auto textLength = static_cast<int64_t>(FScanner.Length());
  std::size_t next = 0;
  // Heeds a pause before each batch as well: a paused search reads no file.
  while (next < FQueued.size() && !FWorker.Stopped()) {
    if (const std::optional<bool> holds = FWalk.TakeScannedAhead(FQueued[next])) {
      if (*holds) Hit(FQueued[next]);
      ++next;
      continue;
    }
    const std::size_t first = next;
    // Those scanned ahead stay out of the batch: they are most likely unchanged.
    std::size_t count = 1;
    while (count < FReadAhead && first + count < FQueued.size() &&
           !FWalk.WasScannedAhead(FQueued[first + count]))
      ++count;
    FBatch.Fetch(std::span(FQueued).subspan(first, count), FWalk.KindsHold(FQueued[first]));
    // A pause, or a handler that ran for a hit, may have changed the files read ahead: those not
    // searched yet are read again.
    const unsigned pauses = FWorker.PausesWaited();
    bool found = false;
    while (!found && next < first + count && !FWorker.Stopped() &&
           FWorker.PausesWaited() == pauses) {
      rtl::TSearchRec& file = FQueued[next];
      const std::optional<std::string_view> bytes = FBatch.Whole(next - first);
      ++next;
      // Looked up only for a hit: the record reports what the file is now, as an opened file's
      // does. A file whose size is below the text's is not searched, whatever reading it gives
      // (a virtual file system's files report 0 bytes), just as when it is read the usual way.
      found = bytes ? FScanner.Contains(*bytes) && rtl::TFileBatch::LookUp(file) &&
                          file.FullSize() >= textLength
                    : ReadByWorker(file);
      if (found) Hit(file);
    }
    FReadAhead = found ? 1 : std::min(2 * FReadAhead, rtl::TFileBatch::Capacity);
  }
  FQueued.clear();
}

bool TContentSource::ReadByWorker(rtl::TSearchRec& File) {
  rtl::TFileReader file;
  // The walk's helpers hold descriptors of their own; short of them, they give theirs back.
  if (!file.OpenEntry(File, FDirectory) &&
      !(FWalk.GiveBackDescriptors() && file.OpenEntry(File, FDirectory)))
    return false;
  // The full size: the record's 32-bit size would skip files of 2 GiB and more, and search larger
  // ones only over their size modulo 4 GiB.
  const int64_t size = File.FullSize();
  if (size < static_cast<int64_t>(FScanner.Length())) return false;
  // Closed when it goes out of scope, before the caller reports it, so that the file is not held
  // open while a handler runs.
  return FileHoldsText(file, size, FScanner, FReadBuffer, {FWorker.Stopped, FWorker.Paused},
                       ReadingOf(size, FWalk.Options()));
}

TReading TContentSource::ReadingOf(int64_t Size, const rtl::TWalkOptions& Options) {
  const bool wide = Options.WideReads && Size >= rtl::tuning::WideFrom;
  return {wide, wide && Size >= rtl::tuning::SharedFrom
                    ? rtl::HelpersToShareWith(Options.ScannerHelpers)
                    : 0};
}

}  // namespace search
