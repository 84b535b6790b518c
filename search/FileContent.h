// Whether an open file holds a text. The file is read over the size that its listing recorded, in
// the overlapping chunks of TChunkPlan or in wider windows that overlap the same way, so a file
// that grew since is searched only that far, and a chunk that the file no longer delivers in full
// ends the search at the bytes it did deliver. Nothing is mapped: a file that another program
// shortens meanwhile cannot fault its reader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "rtl/internal/FileReader.h"
#include "search/ContentScan.h"

namespace search {

// How the caller of a content search has it heed a stop and a pause.
struct TContentControl {
  // Asked on the calling thread before each chunk or window that it reads (a paused caller waits
  // in it); once it answers true, nothing more is read and the answer is false.
  std::function<bool()> Stopped;
  // Asked before each window by the threads that help scan a large file, several at once: once it
  // answers true, they leave the rest of the file to the calling thread.
  std::function<bool()> Paused;
};

// How a file is read: in wide windows, fewer calls to the kernel than chunks take (else chunk by
// chunk), and with how many helper threads reading and scanning windows beside the caller.
struct TReading {
  bool Wide = false;
  std::size_t Helpers = 0;
};

// Buffer is the caller's, kept from file to file and grown as the plan needs, so that searching
// many files allocates and clears nothing per file.
bool FileHoldsText(rtl::TFileReader& File, int64_t Size, const TTextScanner& Scanner,
                   std::vector<char>& Buffer, const TContentControl& Control,
                   const TReading& Reading = {});

}  // namespace search
