#include "search/FileContent.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace search {

namespace {

// From this size on a file is scanned where the page cache holds it, in windows mapped one at a
// time, rather than copied chunk by chunk: the copy would cost more than the scan.
constexpr int64_t MappedFrom = int64_t{1} << 20;
constexpr int64_t MappedWindow = int64_t{4} << 20;

// Nothing when a window could not be mapped whole; the file is read then.
std::optional<bool> HoldsTextMapped(rtl::TFileReader& File, int64_t Size,
                                    const TTextScanner& Scanner,
                                    const std::function<bool()>& Stopped) {
  // Windows overlap as chunks do, by the text's length.
  const auto overlap = static_cast<int64_t>(Scanner.Length());
  if (2 * overlap > MappedWindow) return std::nullopt;
  const auto scan = [&Scanner](std::string_view Bytes) { return Scanner.Contains(Bytes); };
  for (int64_t offset = 0;; offset += MappedWindow - overlap) {
    if (Stopped()) return false;
    const int64_t length = std::min(MappedWindow, Size - offset);
    const std::optional<bool> found =
        File.ScanMapped(offset, static_cast<std::size_t>(length), scan);
    if (!found || *found) return found;
    if (offset + length >= Size) return false;
  }
}

}  // namespace

bool FileHoldsText(rtl::TFileReader& File, int64_t Size, const TTextScanner& Scanner,
                   std::vector<char>& Buffer, const std::function<bool()>& Stopped) {
  if (Size >= MappedFrom) {
    if (const std::optional<bool> found = HoldsTextMapped(File, Size, Scanner, Stopped))
      return *found;
  }
  TChunkPlan plan(Size, static_cast<int64_t>(Scanner.Length()));
  const auto needed = static_cast<std::size_t>(plan.BufferLength());
  if (Buffer.size() < needed) Buffer.resize(needed);
  while (const std::optional<TChunk> chunk = plan.Next()) {
    if (Stopped()) return false;
    const auto wanted = static_cast<std::size_t>(chunk->Length);
    const std::size_t delivered = File.ReadAt(chunk->Offset, Buffer.data(), wanted);
    if (Scanner.Contains(std::string_view(Buffer.data(), delivered))) return true;
    // The file shrank or could not be read: the rest of the plan names bytes it does not deliver.
    if (delivered < wanted) return false;
  }
  return false;
}

}  // namespace search
