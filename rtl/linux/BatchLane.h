// One submission ring's share of a batch: the chains that open, check, read and close some of a
// batch's files, handed to the kernel in one call. The ring is tied to the thread that made the
// lane, and only that thread fetches through it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "rtl/SearchRec.h"
#include "rtl/internal/FileBatch.h"
#include "rtl/linux/IoRing.h"

namespace rtl::posix {

class TBatchLane {
 public:
  static constexpr std::size_t Capacity = TFileBatch::Capacity;
  static constexpr std::size_t WholeUpTo = TFileBatch::WholeUpTo;

  TBatchLane();
  bool Ready() const { return FRing.Ready(); }
  // Reads Entries[First], Entries[First + Stride] and so on, as TFileBatch::Fetch reads its
  // entries, each in the directory that Directories holds at its index (-1: none); the k-th of
  // them goes to slot k. What was read before is forgotten.
  void Fetch(std::span<const TSearchRec> Entries, std::span<const int> Directories,
             std::size_t First, std::size_t Stride);
  // As TFileBatch::Whole, for a slot.
  std::optional<std::string_view> Whole(std::size_t Slot) const;

 private:
  void Queue(const TSearchRec& Entry, int Directory, unsigned Slot);
  void CloseRefused();

  TIoRing FRing;
  // Left uncleared: a page costs memory only once a file has been read into it.
  std::unique_ptr<char[]> FBuffers{new char[Capacity * WholeUpTo]};
  std::array<char, Capacity> FBeyond{};
  std::array<int32_t, Capacity> FRead{};
  std::array<int32_t, Capacity> FProbed{};
  std::array<bool, Capacity> FOpened{};
  std::array<int32_t, Capacity> FClosed{};
  std::size_t FFetched = 0;
};

}  // namespace rtl::posix
