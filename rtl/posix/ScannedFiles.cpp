#include "rtl/posix/ScannedFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "rtl/internal/Tuning.h"
#include "rtl/linux/OpenInDrive.h"
#include "rtl/posix/EntryDetails.h"

namespace rtl::posix {

namespace {

constexpr off_t MostBytesOfAFile = tuning::MostBytesOfAFileAhead;
constexpr std::size_t MostFilesOfADirectory = tuning::MostFilesOfADirectoryAhead;
constexpr off_t MostBytesOfADirectory = tuning::MostBytesOfADirectoryAhead;

// Whether the whole file was read into Buffer.
bool ReadWhole(int File, off_t Size, std::vector<char>& Buffer) {
  Buffer.resize(static_cast<std::size_t>(Size));
  off_t delivered = 0;
  while (delivered < Size) {
    // The offset moves on with each partial read, so a short read only means another round.
    const ssize_t n = pread(File, Buffer.data() + delivered,
                            static_cast<std::size_t>(Size - delivered), delivered);
    if (n < 0 && errno == EINTR) continue;
    // Zero bytes before Size means that the file shrank after fstat; the rest of Buffer is then
    // not its text, so nothing is recorded.
    if (n <= 0) return false;
    delivered += n;
  }
  return true;
}

// The bytes read of Name in Directory, or -1 where it was not scanned.
off_t ScanFile(int Directory, const char* Name, const TCompiledScan& Scan, const timespec& Now,
               std::chrono::nanoseconds SettledAfter, TScannedFiles& Scanned) {
  thread_local std::vector<char> buffer;
  const int file = openat(Directory, Name, ReadFileFlags);
  if (file < 0) return -1;
  struct stat status {};
  off_t read = -1;
  if (fstat(file, &status) == 0 && S_ISREG(status.st_mode) && status.st_size <= MostBytesOfAFile &&
      TEntryTimes::Of(status).SettledBy(Now, SettledAfter)) {
    if (status.st_size < Scan.ShortestFile) {
      Scanned.Add(Name, status, false);
      read = 0;
    } else if (ReadWhole(file, status.st_size, buffer)) {
      Scanned.Add(Name, status, Scan.Holds(std::string_view(buffer.data(), buffer.size())));
      read = status.st_size;
    }
  }
  close(file);
  return read;
}

}  // namespace

void TScannedFiles::Add(std::string_view Name, const struct stat& Status, bool Holds) {
  FFiles.push_back({std::string(Name), TFile{Status.st_dev, Status.st_ino, Status.st_size,
                                             TEntryTimes::Of(Status), Holds}});
}

void TScannedFiles::Seal() {
  std::sort(FFiles.begin(), FFiles.end(),
            [](const TNamed& a, const TNamed& b) { return a.Name < b.Name; });
}

const TScannedFiles::TFile* TScannedFiles::Find(std::string_view Name) const {
  const auto found = std::lower_bound(FFiles.begin(), FFiles.end(), Name,
                                      [](const TNamed& a, std::string_view b) { return a.Name < b; });
  return found != FFiles.end() && found->Name == Name ? &found->File : nullptr;
}

std::optional<bool> TScannedFiles::TFile::HoldsIfUnchanged(const struct stat& Now) const {
  if (!S_ISREG(Now.st_mode) || Now.st_dev != Device || Now.st_ino != Inode || Now.st_size != Size ||
      !Times.SameAs(Now))
    return std::nullopt;
  return Holds;
}

std::unique_ptr<const TScannedFiles> ScanFiles(TDirSnapshot& Snapshot, const TCompiledScan& Scan,
                                               const std::function<bool()>& Halt,
                                               const std::atomic<bool>& Wanted) {
  const int directory = Snapshot.OpenDescriptor();
  timespec now{};
  if (directory < 0 || !WallClockNow(now)) return nullptr;
  auto scanned = std::make_unique<TScannedFiles>();
  std::size_t files = 0;
  off_t bytes = 0;
  for (std::size_t index = TDirSnapshot::DotEntries;
       Snapshot.Has(index) && files < MostFilesOfADirectory && bytes < MostBytesOfADirectory &&
       !Wanted.load(std::memory_order_relaxed);
       ++index) {
    if (!Scan.Mask.Matches(Snapshot.Name(index)) || Snapshot.Kind(index) != DT_REG) continue;
    if (Halt()) break;
    // Listed as a regular file, and it still is while the directory is as it was read: a FIFO
    // that took its place would have changed the directory, and must not even be opened (see
    // RegularFile.h). Otherwise the rest is left to the walk.
    if (!Snapshot.Unchanged()) break;
    const off_t read =
        ScanFile(directory, Snapshot.CName(index), Scan, now, Snapshot.SettleAfter(), *scanned);
    if (read < 0) continue;
    ++files;
    bytes += read;
  }
  if (scanned->Empty()) return nullptr;
  scanned->Seal();
  return scanned;
}

}  // namespace rtl::posix
