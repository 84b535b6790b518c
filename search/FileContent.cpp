#include "search/FileContent.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "rtl/internal/SharedWork.h"
#include "rtl/internal/Tuning.h"

namespace search {

namespace {

using rtl::tuning::MappedWindow;

// The windows of a file of at least MappedFrom bytes, overlapping as chunks do by the text's
// length, taken in turn by whichever thread asks first.
class TMappedWindows {
 public:
  TMappedWindows(int64_t Size, int64_t Overlap)
      : FSize(Size), FStep(MappedWindow - Overlap), FCount(Count(Size, FStep)) {}

  // Scans windows until none is left, the text is found, a window could not be mapped whole or
  // Halt says so, asked before each window.
  void Scan(rtl::TFileReader& File, const TTextScanner& Scanner,
            const std::function<bool()>& Halt) {
    const auto scan = [&Scanner](std::string_view Bytes) { return Scanner.Contains(Bytes); };
    while (!FFound.load(std::memory_order_relaxed) && !FFailed.load(std::memory_order_relaxed) &&
           !FAbandoned.load(std::memory_order_relaxed) && !Halt()) {
      const int64_t window = FNext.fetch_add(1, std::memory_order_relaxed);
      if (window >= FCount) return;
      const int64_t offset = window * FStep;
      const int64_t length = std::min(MappedWindow, FSize - offset);
      const std::optional<bool> found =
          File.ScanMapped(offset, static_cast<std::size_t>(length), scan);
      if (!found) FFailed.store(true, std::memory_order_relaxed);
      if (found && *found) FFound.store(true, std::memory_order_relaxed);
    }
  }

  // Ends every scan before its next window; the answer is then false.
  void Abandon() { FAbandoned.store(true, std::memory_order_relaxed); }

  // Read once every scan has returned. A text found stands even where another window could not
  // be mapped: the file held it, as far as that window reached, after it was scanned.
  std::optional<bool> Answer() const {
    if (FAbandoned.load(std::memory_order_relaxed)) return false;
    if (FFound.load(std::memory_order_relaxed)) return true;
    if (FFailed.load(std::memory_order_relaxed)) return std::nullopt;
    return false;
  }

 private:
  // The last window is the first to reach the end of the file.
  static int64_t Count(int64_t Size, int64_t Step) {
    return Size <= MappedWindow ? 1 : 1 + (Size - MappedWindow + Step - 1) / Step;
  }

  const int64_t FSize;
  const int64_t FStep;
  const int64_t FCount;
  std::atomic<int64_t> FNext{0};
  std::atomic<bool> FFound{false};
  std::atomic<bool> FFailed{false};
  std::atomic<bool> FAbandoned{false};
};

// Nothing when a window could not be mapped whole; the file is read then.
std::optional<bool> HoldsTextMapped(rtl::TFileReader& File, int64_t Size,
                                    const TTextScanner& Scanner, const TContentControl& Control,
                                    std::size_t Helpers) {
  const auto overlap = static_cast<int64_t>(Scanner.Length());
  if (2 * overlap > MappedWindow) return std::nullopt;
  TMappedWindows windows(Size, overlap);
  const auto own = [&] {
    windows.Scan(File, Scanner, [&] {
      if (!Control.Stopped()) return false;
      windows.Abandon();
      return true;
    });
  };
  // A helper leaves the rest to the caller once the search is paused: a paused search reads no
  // more.
  const auto helping = [&] { windows.Scan(File, Scanner, Control.Paused); };
  rtl::ShareWork(Helpers, own, helping);
  return windows.Answer();
}

}  // namespace

bool FileHoldsText(rtl::TFileReader& File, int64_t Size, const TTextScanner& Scanner,
                   std::vector<char>& Buffer, const TContentControl& Control,
                   const TReading& Reading) {
  if (Reading.Mapped) {
    if (const std::optional<bool> found =
            HoldsTextMapped(File, Size, Scanner, Control, Reading.Helpers))
      return *found;
  }
  TChunkPlan plan(Size, static_cast<int64_t>(Scanner.Length()));
  const auto needed = static_cast<std::size_t>(plan.BufferLength());
  if (Buffer.size() < needed) Buffer.resize(needed);
  while (const std::optional<TChunk> chunk = plan.Next()) {
    if (Control.Stopped()) return false;
    const auto wanted = static_cast<std::size_t>(chunk->Length);
    const std::size_t delivered = File.ReadAt(chunk->Offset, Buffer.data(), wanted);
    if (Scanner.Contains(std::string_view(Buffer.data(), delivered))) return true;
    // The file shrank or could not be read: the rest of the plan names bytes it does not deliver.
    if (delivered < wanted) return false;
  }
  return false;
}

}  // namespace search
