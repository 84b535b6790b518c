#include "search/FileContent.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

#include "rtl/internal/SharedWork.h"
#include "rtl/internal/Tuning.h"

namespace search {

namespace {

using rtl::tuning::WideWindow;

// The windows of a large file, overlapping as chunks do by the text's length, taken in turn by
// whichever thread asks first and each read into that thread's own buffer. A window that the file
// no longer delivers in full marks where the file now ends: what lies at or before it counts,
// what any window beyond it read does not.
class TWideWindows {
 public:
  TWideWindows(int64_t Size, int64_t Overlap)
      : FSize(Size), FStep(WideWindow - Overlap), FCount(Count(Size, FStep)) {}

  // Reads and scans windows until none is left, the text is found before any window came short,
  // or Halt says so, asked before each window.
  void Scan(rtl::TFileReader& File, const TTextScanner& Scanner, std::vector<char>& Buffer,
            const std::function<bool()>& Halt) {
    while (FFoundAt.load(std::memory_order_relaxed) == None &&
           !FAbandoned.load(std::memory_order_relaxed) && !Halt()) {
      const int64_t window = FNext.fetch_add(1, std::memory_order_relaxed);
      if (window >= FCount || window > FShortAt.load(std::memory_order_relaxed)) return;
      const int64_t offset = window * FStep;
      const auto wanted = static_cast<std::size_t>(std::min(WideWindow, FSize - offset));
      if (Buffer.size() < wanted) Buffer.resize(wanted);
      const std::size_t delivered = File.ReadAt(offset, Buffer.data(), wanted);
      if (Scanner.Contains(std::string_view(Buffer.data(), delivered))) Lower(FFoundAt, window);
      if (delivered < wanted) Lower(FShortAt, window);
    }
  }

  // Ends every scan before its next window; the answer is then false.
  void Abandon() { FAbandoned.store(true, std::memory_order_relaxed); }

  // Read once every scan has returned.
  bool Answer() const {
    const int64_t found = FFoundAt.load(std::memory_order_relaxed);
    return !FAbandoned.load(std::memory_order_relaxed) && found != None &&
           found <= FShortAt.load(std::memory_order_relaxed);
  }

 private:
  static constexpr int64_t None = std::numeric_limits<int64_t>::max();

  // The last window is the first to reach the end of the file.
  static int64_t Count(int64_t Size, int64_t Step) {
    return Size <= WideWindow ? 1 : 1 + (Size - WideWindow + Step - 1) / Step;
  }

  static void Lower(std::atomic<int64_t>& At, int64_t Window) {
    int64_t seen = At.load(std::memory_order_relaxed);
    while (Window < seen && !At.compare_exchange_weak(seen, Window, std::memory_order_relaxed)) {
    }
  }

  const int64_t FSize;
  const int64_t FStep;
  const int64_t FCount;
  std::atomic<int64_t> FNext{0};
  // The first windows that held the text and that came short, as far as they are known.
  std::atomic<int64_t> FFoundAt{None};
  std::atomic<int64_t> FShortAt{None};
  std::atomic<bool> FAbandoned{false};
};

bool HoldsTextWide(rtl::TFileReader& File, int64_t Size, const TTextScanner& Scanner,
                   std::vector<char>& Buffer, const TContentControl& Control, std::size_t Helpers) {
  TWideWindows windows(Size, static_cast<int64_t>(Scanner.Length()));
  const auto own = [&] {
    windows.Scan(File, Scanner, Buffer, [&] {
      if (!Control.Stopped()) return false;
      windows.Abandon();
      return true;
    });
  };
  // A helper leaves the rest to the caller once the search is paused: a paused search reads no
  // more. Its buffer is its own, for the one file it helps with.
  const auto helping = [&] {
    std::vector<char> buffer;
    windows.Scan(File, Scanner, buffer, Control.Paused);
  };
  rtl::ShareWork(Helpers, own, helping);
  return windows.Answer();
}

}  // namespace

bool FileHoldsText(rtl::TFileReader& File, int64_t Size, const TTextScanner& Scanner,
                   std::vector<char>& Buffer, const TContentControl& Control,
                   const TReading& Reading) {
  // A text longer than half a window is searched chunk by chunk, each twice its length.
  if (Reading.Wide && 2 * static_cast<int64_t>(Scanner.Length()) <= rtl::tuning::WideWindow)
    return HoldsTextWide(File, Size, Scanner, Buffer, Control, Reading.Helpers);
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
