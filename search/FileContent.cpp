#include "search/FileContent.h"

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace search {

bool FileHoldsText(rtl::TFileReader& File, int64_t Size, const TTextScanner& Scanner,
                   std::vector<char>& Buffer, const std::function<bool()>& Stopped) {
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
