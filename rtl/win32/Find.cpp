#include "rtl/internal/Listing.h"

#include <string_view>

#include "rtl/win32/DrivePath.h"
#include "rtl/win32/Windows.h"

namespace rtl {

struct TFindData {
  WIN32_FIND_DATAA Data;
};

namespace {

constexpr int faSpecial = faHidden | faSysFile | faVolumeID | faDirectory;

// The last write in local time, in the MS-DOS packed form; 0 when the time has no such form.
int32_t DosDateTime(const FILETIME& LastWrite) {
  FILETIME local;
  WORD date = 0, time = 0;
  if (!FileTimeToLocalFileTime(&LastWrite, &local) || !FileTimeToDosDateTime(&local, &date, &time))
    return 0;
  return static_cast<int32_t>((static_cast<uint32_t>(date) << 16) | time);
}

bool IsDots(const char* Name) {
  return Name[0] == '.' && (Name[1] == '\0' || (Name[1] == '.' && Name[2] == '\0'));
}

}  // namespace

class TFindListing {
 public:
  TFindListing(HANDLE Handle, int Exclude, bool SkipDots)
      : FHandle(Handle), FExclude(Exclude), FSkipDots(SkipDots) {}
  ~TFindListing() { Close(); }
  TFindListing(const TFindListing&) = delete;
  TFindListing& operator=(const TFindListing&) = delete;

  // 0 with F filled from Data or the first entry after it that passes, else the system's error.
  int Take(WIN32_FIND_DATAA& Data, TSearchRec& F) {
    while ((Data.dwFileAttributes & FExclude) != 0 || (FSkipDots && IsDots(Data.cFileName))) {
      if (!FindNextFileA(FHandle, &Data)) return static_cast<int>(GetLastError());
    }
    F.Time = DosDateTime(Data.ftLastWriteTime);
    F.Size = static_cast<int32_t>(Data.nFileSizeLow);
    F.Attr = static_cast<int32_t>(Data.dwFileAttributes);
    F.Name = Data.cFileName;
    F.FindData = std::make_shared<const TFindData>(TFindData{Data});
    return 0;
  }

  int Next(TSearchRec& F) {
    if (FHandle == INVALID_HANDLE_VALUE) return ERROR_INVALID_HANDLE;
    WIN32_FIND_DATAA data;
    if (!FindNextFileA(FHandle, &data)) return static_cast<int>(GetLastError());
    return Take(data, F);
  }

  void Close() {
    if (FHandle != INVALID_HANDLE_VALUE) ::FindClose(FHandle);
    FHandle = INVALID_HANDLE_VALUE;
  }

 private:
  HANDLE FHandle;
  int FExclude;
  bool FSkipDots;
};

int64_t TSearchRec::FullSize() const {
  if (!FindData) return 0;
  return static_cast<int64_t>((static_cast<uint64_t>(FindData->Data.nFileSizeHigh) << 32) |
                              FindData->Data.nFileSizeLow);
}

// The pattern that the system is given: the path itself, unless it lies on a mapped letter.
static std::optional<win32::TDrivePath> ListingPattern(const std::string& Path) {
  // The last component is the mask, which the system matches by its own rules; "C:*" lists the
  // drive's root.
  const bool drive = Path.size() >= 2 && Path[1] == ':';
  const std::size_t separator = Path.find_last_of("\\/");
  std::size_t maskStart = drive ? 2 : 0;
  if (separator != std::string::npos && separator + 1 > maskStart) maskStart = separator + 1;
  std::optional<win32::TDrivePath> pattern =
      win32::ResolveDrivePath(std::string_view(Path).substr(0, maskStart));
  if (!pattern) return std::nullopt;
  const char last = pattern->Host.empty() ? '\0' : pattern->Host.back();
  if (pattern->Mapped && last != '\\' && last != '/') pattern->Host += '\\';
  pattern->Host.append(Path, maskStart);
  return pattern;
}

// The whole entry comes with every listed name on this host, so the detail asked for makes no
// difference here.
int FindFirst(const std::string& Path, int Attr, TSearchRec& F, TFindDetail) {
  // Only dropped, not closed: F may be a copy of a record whose listing is still in use.
  F.FindHandle.reset();
  F.FindData.reset();
  const std::optional<win32::TDrivePath> pattern = ListingPattern(Path);
  if (!pattern) return ERROR_INVALID_NAME;

  WIN32_FIND_DATAA data;
  HANDLE handle = FindFirstFileA(pattern->Host.c_str(), &data);
  if (handle == INVALID_HANDLE_VALUE) return static_cast<int>(GetLastError());
  const int exclude = ~Attr & faSpecial;
  auto listing = std::make_shared<TFindListing>(handle, exclude, pattern->MappedRoot);
  F.ExcludeAttr = exclude;
  const int result = listing->Take(data, F);
  F.FindHandle = std::move(listing);
  if (result != 0) FindClose(F);
  return result;
}

int FindNext(TSearchRec& F) {
  return F.FindHandle ? F.FindHandle->Next(F) : ERROR_INVALID_HANDLE;
}

void FindClose(TSearchRec& F) {
  if (F.FindHandle) F.FindHandle->Close();
  F.FindHandle.reset();
}

}  // namespace rtl
