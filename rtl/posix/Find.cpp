#include "rtl/internal/Listing.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <string_view>

#include "rtl/internal/Mask.h"
#include "rtl/internal/Tuning.h"
#include "rtl/internal/WalkContext.h"
#include "rtl/posix/DirSnapshot.h"
#include "rtl/posix/DrivePath.h"
#include "rtl/posix/EntryAttributes.h"
#include "rtl/posix/EntryDetails.h"
#include "rtl/posix/FindData.h"
#include "rtl/posix/ListingDirectory.h"
#include "rtl/posix/WalkState.h"

namespace rtl {

namespace {

constexpr int faSpecial = faHidden | faSysFile | faVolumeID | faDirectory;

}  // namespace

// A listing of a walk context (Walk set) leaves its snapshot to the context once closed; one that
// stands alone lets it go.
class TFindListing {
 public:
  TFindListing(TWalkContext::TState* Walk, std::unique_ptr<posix::TDirSnapshot> Snapshot,
               std::string_view Mask, int Exclude, TFindDetail Detail, std::size_t First)
      : FWalk(Walk),
        FSnapshot(std::move(Snapshot)),
        FMask(Mask),
        FExclude(Exclude),
        FDetail(Detail),
        FIndex(First),
        FHostPathLength(FSnapshot->Path().Host.size() +
                        (FSnapshot->Path().Host.ends_with('/') ? 0 : 1)) {}
  // Dropped unclosed only by a walk that unwinds, on its own thread, while its context lives.
  ~TFindListing() { Close(); }
  TFindListing(const TFindListing&) = delete;
  TFindListing& operator=(const TFindListing&) = delete;

  // The walk keeps a listing by name and kind open at every level of its descent, while it lists
  // the directories below; read whole, it needs its directory no more.
  void ReadWhole(std::string_view Mask) {
    FSnapshot->ReadAll();
    if (FSnapshot->AnyUnknownKind()) {
      for (std::size_t i = FIndex; FSnapshot->Has(i); ++i)
        if (FMask.Matches(FSnapshot->Name(i))) FSnapshot->Kind(i);
    }
    if (FWalk == nullptr) return;
    FWalk->LetDescriptorGo(*FSnapshot);
    // For a walk that will enter the directories that it yields.
    if ((FExclude & faDirectory) == 0) FWalk->ListAheadBelow(*FSnapshot, Mask, FExclude);
  }

  // 0 with F filled, or a host error code at the end of the listing.
  int Next(TSearchRec& F) {
    if (!FSnapshot) return EBADF;
    while (FSnapshot->Has(FIndex)) {
      const std::size_t index = FIndex++;
      if (FMask.Matches(FSnapshot->Name(index)) && Fill(index, F)) return 0;
    }
    return ENOENT;
  }

  int DirectoryDescriptor() { return FSnapshot ? FSnapshot->Descriptor() : -1; }
  bool Unchanged() const { return FSnapshot && FSnapshot->Unchanged(); }
  const posix::TScannedFiles* ScannedFiles() const {
    return FSnapshot ? FSnapshot->ScannedFiles() : nullptr;
  }

  void Close() {
    if (!FSnapshot) return;
    if (FWalk == nullptr) {
      FSnapshot.reset();
      return;
    }
    // A walk's listing for subdirectories ends once it has been through all below it.
    if (FDetail == TFindDetail::NameAndKind) FWalk->PassedBelow(FSnapshot->Path());
    FWalk->Done(std::move(FSnapshot));
  }

 private:
  // False when the entry is passed over; F is then left as it was.
  bool Fill(std::size_t Index, TSearchRec& F) {
    const std::string_view name = FSnapshot->Name(Index);
    // One rule for what is reported, opened and entered: the entry's own host path, with its
    // terminator, fits the host's limit; the mask it was listed by makes no difference.
    if (FHostPathLength + name.size() + 1 > MaxPathLength) return false;
    const bool dots = Index < posix::TDirSnapshot::DotEntries;
    const bool mount = FSnapshot->IsVirtualMount(Index);
    int attributes = posix::KindAttributes(name, FSnapshot->Kind(Index), mount, dots);
    if ((attributes & FExclude) != 0) return false;
    struct stat status {};
    bool lookedUp = false;
    if (FDetail == TFindDetail::Full) {
      const int directory = FSnapshot->Descriptor();
      if (directory < 0) return false;  // The directory has gone or been replaced.
      if (posix::LookUpInDirectory(directory, FSnapshot->CName(Index), status)) {
        attributes = posix::KindAttributes(name, IFTODT(status.st_mode), mount, dots);
        if ((attributes & FExclude) != 0) return false;
        lookedUp = true;
      } else if (errno == ENOENT) {
        return false;  // Gone since the directory was read.
      }
      // Otherwise it is listed but not to be looked up: its name and kind are all there is.
    }
    F.Time = 0;
    F.Size = 0;
    F.Attr = attributes;
    F.Name.assign(name);
    F.FindData.reset();
    if (lookedUp) posix::SetLookedUpDetails(F, status);
    return true;
  }

  TWalkContext::TState* const FWalk;
  std::unique_ptr<posix::TDirSnapshot> FSnapshot;
  TMask FMask;
  int FExclude;
  TFindDetail FDetail;
  std::size_t FIndex;
  // Of an entry's host path, all but its name.
  std::size_t FHostPathLength;
};

int64_t TSearchRec::FullSize() const {
  return FindData ? FindData->Stat.st_size : 0;
}

namespace {

int FindFirstIn(TWalkContext::TState* Walk, const std::string& Path, int Attr, TSearchRec& F,
                TFindDetail Detail, TSinceLastListing Since) {
  // Only dropped, not closed: F may be a copy of a record whose listing is still in use.
  F.FindHandle.reset();
  F.FindData.reset();
  // The last component is the mask; "C:*" lists the drive's root.
  const std::size_t separator = Path.find_last_of("\\/");
  const std::size_t maskStart = separator == std::string::npos || separator < 2 ? 2 : separator + 1;
  const std::string_view path(Path);
  const std::string_view mask =
      path.size() > maskStart ? path.substr(maskStart) : std::string_view();
  if (mask.empty()) return ENOENT;
  const std::optional<posix::TDrivePath> directory =
      posix::ResolveDrivePath(path.substr(0, maskStart == 2 ? 2 : separator));
  if (!directory) return ENOENT;
  // A directory whose own path does not fit cannot be listed; what it holds, whatever the mask,
  // is measured entry by entry.
  if (directory->Host.size() + 1 > MaxPathLength) return ENAMETOOLONG;

  int error = 0;
  std::unique_ptr<posix::TDirSnapshot> snapshot =
      Walk != nullptr ? Walk->Take(*directory, Since, error)
                      : posix::TDirSnapshot::Open(*directory, std::nullopt, error);
  if (!snapshot) return error;

  const int exclude = ~Attr & faSpecial;
  auto listing =
      std::make_shared<TFindListing>(Walk, std::move(snapshot), mask, exclude, Detail,
                                     directory->DriveRoot ? posix::TDirSnapshot::DotEntries : 0);
  if (Detail == TFindDetail::NameAndKind) listing->ReadWhole(mask);
  F.ExcludeAttr = exclude;
  F.FindHandle = std::move(listing);
  const int result = F.FindHandle->Next(F);
  if (result != 0) FindClose(F);
  return result;
}

}  // namespace

int FindFirst(const std::string& Path, int Attr, TSearchRec& F, TFindDetail Detail) {
  return FindFirstIn(nullptr, Path, Attr, F, Detail, TSinceLastListing::Unknown);
}

int TWalkContext::FindFirst(const std::string& Path, int Attr, TSearchRec& F, TFindDetail Detail,
                            TSinceLastListing Since) {
  return FindFirstIn(FState.get(), Path, Attr, F, Detail, Since);
}

int FindNext(TSearchRec& F) {
  return F.FindHandle ? F.FindHandle->Next(F) : EBADF;
}

void FindClose(TSearchRec& F) {
  if (F.FindHandle) F.FindHandle->Close();
  F.FindHandle.reset();
}

namespace posix {

int ListingDirectory(const TSearchRec& Entry) {
  return Entry.FindHandle ? Entry.FindHandle->DirectoryDescriptor() : -1;
}

bool ListingUnchanged(const TSearchRec& Entry) {
  return Entry.FindHandle && Entry.FindHandle->Unchanged();
}

const TScannedFiles* ScannedFilesOf(const TSearchRec& Entry) {
  return Entry.FindHandle ? Entry.FindHandle->ScannedFiles() : nullptr;
}

}  // namespace posix

}  // namespace rtl
