// Prints what the shell reads of an exe's resources: its version strings, one "name=value" a
// line, then the count of its manifests.
//
//   ExeResources EXE
#include <cstdio>
#include <string>
#include <vector>

#include "rtl/win32/Windows.h"

namespace {

// Count carries the address of the caller's int; returning TRUE keeps the enumeration going.
BOOL CALLBACK CountOne(HMODULE, LPCSTR, LPSTR, LONG_PTR Count) {
  ++*reinterpret_cast<int*>(Count);
  return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s EXE\n", argv[0]);
    return 2;
  }
  const char* exe = argv[1];
  DWORD ignored = 0;
  std::vector<char> info(GetFileVersionInfoSizeA(exe, &ignored));
  // Without a version resource the size is 0, so the empty buffer is caught before it is read
  // into.
  if (info.empty() || !GetFileVersionInfoA(exe, 0, static_cast<DWORD>(info.size()), info.data())) {
    std::printf("no version resource\n");
  } else {
    for (const char* name :
         {"ProductName", "ProductVersion", "FileVersion", "FileDescription", "OriginalFilename"}) {
      // The table key joins language 0409 (US English) and code page 04B0 (1200, Unicode); strings
      // under another key are not found.
      const std::string key = std::string("\\StringFileInfo\\040904B0\\") + name;
      char* value = nullptr;
      UINT length = 0;
      // On success value points into info, so nothing is freed; a missing name prints no line.
      if (VerQueryValueA(info.data(), key.c_str(), reinterpret_cast<void**>(&value), &length))
        std::printf("%s=%s\n", name, value);
    }
  }
  const HMODULE module = LoadLibraryExA(exe, nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (module == nullptr) {
    std::fprintf(stderr, "cannot load %s\n", exe);
    return 1;
  }
  int manifests = 0;
  // The callback runs before this returns, so a local's address will do.
  EnumResourceNamesA(module, RT_MANIFEST, CountOne, reinterpret_cast<LONG_PTR>(&manifests));
  FreeLibrary(module);
  std::printf("manifests=%d\n", manifests);
  return 0;
}
