// Reading a file by offset. Only a regular file is opened, for reading only, without following a
// final link, without blocking and without becoming the controlling terminal, while others may
// read and write it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "rtl/SearchRec.h"

namespace rtl {

class TFileReader {
 public:
  TFileReader() = default;
  TFileReader(const TFileReader&) = delete;
  TFileReader& operator=(const TFileReader&) = delete;
  ~TFileReader() { Close(); }

  // WindowsPath names the file in the Windows form. False when it cannot be opened.
  bool Open(const std::string& WindowsPath);
  // Opens an entry that a listing still open returned, relative to the directory that the listing
  // read where the host can: no path is looked up again, and a directory renamed or replaced by a
  // link meanwhile cannot lead elsewhere. WindowsDirectory names the directory that was listed,
  // for hosts that cannot. Entry's size, time and read-only attribute are then those of the file
  // that was opened.
  bool OpenEntry(TSearchRec& Entry, const std::string& WindowsDirectory);
  // Reads up to Count bytes from Offset and returns the bytes delivered: fewer than Count only when
  // the file ends first or a read fails.
  std::size_t ReadAt(int64_t Offset, void* Buffer, std::size_t Count);
  void Close();
  bool IsOpen() const;

 private:
  intptr_t FHandle = -1;
};

}  // namespace rtl
