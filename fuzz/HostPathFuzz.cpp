// The mapping of Windows-form paths onto host paths. A mapped path never leaves its drive's host
// directory, has no "." or ".." component and no empty one, holds no zero byte, and names exactly
// the file that the Windows path names: its components as given, with "." and empty ones dropped
// and ".." taking back one component but never the root. Spellings that Windows takes for the
// same path (a small drive letter, '/' for '\', doubled or trailing separators, a detour through
// "x\..", a climb above the root) map to the same host path. Unmapped letters map to nothing.
//
// Input: a byte choosing the drive part (C: onto "/", T: onto a directory, U: onto the same
// directory written with a trailing '/', an unmapped letter, or the input's own first bytes),
// then the rest of the path.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzCheck.h"
#include "FuzzInput.h"
#include "rtl/Drives.h"
#include "rtl/internal/Listing.h"

namespace {

const std::string MappedRoot = "/tmp/kvnfind-fuzz-root";

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

std::optional<std::string> RootOf(char Letter) {
  switch (Letter) {
    case 'C':
    case 'c':
      return "/";
    case 'T':
    case 't':
    case 'U':
    case 'u':
      return MappedRoot;
    default:
      return std::nullopt;
  }
}

// The path's components below the drive, resolved as Windows resolves them.
std::vector<std::string> Components(std::string_view Tail) {
  std::vector<std::string> components;
  std::size_t at = 0;
  while (at <= Tail.size()) {
    std::size_t end = at;
    while (end < Tail.size() && !IsSeparator(Tail[end])) ++end;
    const std::string_view component = Tail.substr(at, end - at);
    at = end + 1;
    if (component.empty() || component == ".") continue;
    if (component == "..") {
      if (!components.empty()) components.pop_back();
      continue;
    }
    components.emplace_back(component);
  }
  return components;
}

std::optional<std::string> Expected(std::string_view Path) {
  if (Path.size() < 2 || Path[1] != ':' || Path.find('\0') != std::string_view::npos)
    return std::nullopt;
  std::optional<std::string> host = RootOf(Path[0]);
  if (!host) return std::nullopt;
  for (const std::string& component : Components(Path.substr(2))) {
    if (host->back() != '/') *host += '/';
    *host += component;
  }
  if (host->size() + 1 > rtl::MaxPathLength) return std::nullopt;
  return host;
}

void CheckShape(const std::string& Host, const std::string& Root) {
  fuzz::Check(Host.compare(0, Root.size(), Root) == 0, "the host path leaves the drive's root");
  fuzz::Check(Host.find('\0') == std::string::npos, "the host path holds a zero byte");
  std::string_view below = std::string_view(Host).substr(Root.size());
  if (Root.back() != '/' && !below.empty()) {
    fuzz::Check(below.front() == '/', "the host path runs on from the root's last name");
    below.remove_prefix(1);
  }
  if (below.empty()) return;
  std::size_t at = 0;
  while (at <= below.size()) {
    const std::size_t end = std::min(below.find('/', at), below.size());
    const std::string_view component = below.substr(at, end - at);
    fuzz::Check(!component.empty() && component != "." && component != "..",
                "the host path has an empty, \".\" or \"..\" component");
    at = end + 1;
  }
}

std::string Replaced(std::string Text, char From, char To) {
  for (char& c : Text)
    if (c == From) c = To;
  return Text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, std::size_t Size) {
  static const bool mapped = [] {
    rtl::MapDrive('T', MappedRoot);
    rtl::MapDrive('U', MappedRoot + "/");
    return true;
  }();
  (void)mapped;

  fuzz::TFuzzInput input(Data, Size);
  static const char* const drives[] = {"C:", "T:", "U:", "q:", "t:", ""};
  const std::string drive = drives[input.Byte() % 6];
  const std::string tail(input.Rest());
  const std::string path = drive + tail;

  const std::optional<std::string> host = rtl::HostPath(path);
  const std::optional<std::string> expected = Expected(path);
  fuzz::Check(host == expected, "the host path is not the file that the Windows path names");
  if (!host) return 0;
  const std::string root = *RootOf(path[0]);
  CheckShape(*host, root);

  const std::string letter = path.substr(0, 1), rest = path.substr(2);
  const std::string other = std::string(1, static_cast<char>(path[0] ^ 0x20)) + ":" + rest;
  const std::string same[] = {
      other,
      letter + ":" + Replaced(rest, '\\', '/'),
      letter + ":" + Replaced(rest, '/', '\\'),
      letter + ":\\\\" + rest,
      letter + ":\\.\\" + rest,
      letter + ":\\..\\..\\" + rest,
      letter + ":\\detour\\..\\" + rest,
      path + "\\",
      path + "\\.",
      path + "\\x\\..",
  };
  for (const std::string& spelling : same)
    fuzz::Check(rtl::HostPath(spelling) == host, "two spellings of one path map differently");
  return 0;
}
