#include "rtl/internal/FileReader.h"

#include "rtl/Drives.h"
#include "rtl/win32/Windows.h"

namespace rtl {

static HANDLE Handle(intptr_t Value) {
  return reinterpret_cast<HANDLE>(Value);
}

bool TFileReader::Open(const std::string& WindowsPath) {
  Close();
  const std::optional<std::string> path = HostPath(WindowsPath);
  if (!path) return false;
  // Others may go on reading and writing the file meanwhile, but not delete it.
  HANDLE file = CreateFileA(path->c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  // A name can lead to a device (CON, NUL, COM1, a pipe) rather than to a file on a disk; only
  // such a file is read, so that a read can never wait for input.
  if (GetFileType(file) != FILE_TYPE_DISK) {
    CloseHandle(file);
    return false;
  }
  FHandle = reinterpret_cast<intptr_t>(file);
  return true;
}

// The host's listing has read every detail already.
bool TFileReader::OpenEntry(TSearchRec& Entry, const std::string& WindowsDirectory) {
  return Open(WindowsDirectory + "\\" + Entry.Name);
}

std::size_t TFileReader::ReadAt(int64_t Offset, void* Buffer, std::size_t Count) {
  if (!IsOpen() || Offset < 0) return 0;
  auto* bytes = static_cast<char*>(Buffer);
  std::size_t delivered = 0;
  while (delivered < Count) {
    // The offset travels with each read, so no file position is kept between reads.
    const uint64_t at = static_cast<uint64_t>(Offset) + delivered;
    OVERLAPPED where{};
    where.Offset = static_cast<DWORD>(at);
    where.OffsetHigh = static_cast<DWORD>(at >> 32);
    DWORD n = 0;
    if (!ReadFile(Handle(FHandle), bytes + delivered, static_cast<DWORD>(Count - delivered), &n,
                  &where) ||
        n == 0)
      break;
    delivered += n;
  }
  return delivered;
}

// Here every file is read: a view of a file on a network share can fail under the reader, and
// this host has no guard against that.
void TFileReader::Close() {
  if (!IsOpen()) return;
  CloseHandle(Handle(FHandle));
  FHandle = -1;
}

bool TFileReader::IsOpen() const {
  return Handle(FHandle) != INVALID_HANDLE_VALUE;
}

}  // namespace rtl
