// A throw-away directory tree for tests: made fresh under the system's temporary directory,
// removed with the object. Paths given to its helpers are relative to the root, with '/'.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace testing_support {

class TFixtureTree {
 public:
  // Made under Parent, or under the system's temporary directory when Parent is empty.
  explicit TFixtureTree(const std::string& Parent = "");
  ~TFixtureTree();
  TFixtureTree(const TFixtureTree&) = delete;
  TFixtureTree& operator=(const TFixtureTree&) = delete;

  const std::string& Root() const { return FRoot; }
  std::string HostPath(const std::string& Relative) const;

  // Each makes the missing parent directories first.
  void MkDirs(const std::string& Relative);
  void WriteFile(const std::string& Relative, const std::string& Content = "");
  void Symlink(const std::string& Target, const std::string& Relative);
  void Fifo(const std::string& Relative);
  // Count empty files in the directory, named by Format (with one %d): mostly links to a few, made
  // directly, so that a hundred thousand take a moment.
  void ManyFiles(const std::string& Relative, int Count, const char* Format);
  void Socket(const std::string& Relative);  // A bound Unix socket, left in place.

  // Gives a directory the same old modification time each time, as a copying or unpacking tool
  // restores it, and returns once a change made from now on would be stamped later than the
  // directory's last one: where the host stamps by its clock tick, changes within one tick share
  // their time.
  void SetOldTime(const std::string& Relative);

  // Maps a drive letter onto the root (or a directory below it) until the tree is destroyed.
  void MapDrive(char Letter, const std::string& Relative = "");

 private:
  std::string FRoot;
  std::vector<char> FMapped;
};

// A tree in memory where the host has a memory file system (/dev/shm): a hole in a sparse file
// there reads as the shared zero page, where a disk's file system would first fill the page cache
// with zeros, and many files are made quickly. Elsewhere an ordinary tree.
std::unique_ptr<TFixtureTree> MemoryTree();

}  // namespace testing_support
