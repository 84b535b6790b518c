// The Win32 file reader: reads at any offset, opens only files on a disk, and shares the file
// for reading and writing, but not for deletion.
#include "rtl/internal/FileReader.h"

#include <gtest/gtest.h>

#include <string>

#include "FixtureTree.h"
#include "rtl/win32/Windows.h"

#include <winioctl.h>

namespace {

using testing_support::TFixtureTree;

// Exercises rtl::TFileReader on real files. A test creates its file through the fixture tree, or
// through the Win32 API on the tree's host path, and then opens the same file with the reader as a
// path on the mapped letter T. Read turns each ReadAt into a string as long as the count of bytes
// delivered, so a short or refused read shows directly in the comparison.
class Win32FileReader : public ::testing::Test {
 protected:
  Win32FileReader() { tree.MapDrive('T'); }
  TFixtureTree tree;
};

std::string Read(rtl::TFileReader& Reader, int64_t Offset, std::size_t Count) {
  std::string bytes(Count, '\0');
  // Cuts the buffer to the count that ReadAt returns: asking for 10 bytes at offset 7 of a 10-byte
  // file leaves "789".
  bytes.resize(Reader.ReadAt(Offset, bytes.data(), Count));
  return bytes;
}

TEST_F(Win32FileReader, ReadsByOffsetUpToTheEnd) {
  tree.WriteFile("f.txt", "0123456789");
  rtl::TFileReader reader;
  ASSERT_TRUE(reader.Open("T:\\f.txt"));
  EXPECT_EQ(Read(reader, 0, 4), "0123");
  EXPECT_EQ(Read(reader, 7, 10), "789");
  EXPECT_EQ(Read(reader, 2, 3), "234");  // no position is kept between reads
  EXPECT_EQ(Read(reader, 20, 5), "");
  EXPECT_EQ(Read(reader, -1, 5), "");
}

TEST_F(Win32FileReader, OpensOnlyAFileOnADisk) {
  tree.MkDirs("dir");
  rtl::TFileReader reader;
  for (const char* path : {"T:\\dir", "T:\\missing.txt", "NUL", "CON", "T:\\dir\\nul", "COM1"}) {
    EXPECT_FALSE(reader.Open(path)) << path;
    EXPECT_FALSE(reader.IsOpen()) << path;
  }
}

TEST_F(Win32FileReader, OthersMayWriteButNotDeleteWhileItIsOpen) {
  tree.WriteFile("shared.txt", "old text");
  rtl::TFileReader reader;
  ASSERT_TRUE(reader.Open("T:\\shared.txt"));
  const std::string path = tree.HostPath("shared.txt");
  // The share mode must admit reading, because the reader already holds the file open for it;
  // without FILE_SHARE_READ this open would fail whatever the reader shares.
  const HANDLE writer = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(writer, "new", 3, &written, nullptr));
  CloseHandle(writer);
  EXPECT_EQ(Read(reader, 0, 8), "new text");
  EXPECT_FALSE(DeleteFileA(path.c_str()));
  reader.Close();
  EXPECT_TRUE(DeleteFileA(path.c_str()));
}

TEST_F(Win32FileReader, ReadsBeyondFourGibibytes) {
  const std::string path = tree.HostPath("large.bin");
  const HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD ignored = 0;
  DeviceIoControl(file, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &ignored, nullptr);
  LARGE_INTEGER at;
  // The low 32 bits of this offset are 10, so a reader that dropped the upper half would land on
  // byte 10; the second read below shows that zeros lie there, not the marker.
  at.QuadPart = (int64_t{4} << 30) + 10;
  DWORD written = 0;
  const bool placed = SetFilePointerEx(file, at, nullptr, FILE_BEGIN) &&
                      WriteFile(file, "marker", 6, &written, nullptr) && written == 6;
  // Opened with share mode 0, the file cannot be opened by the reader until this handle is closed.
  CloseHandle(file);
  if (!placed) GTEST_SKIP() << "the file system takes no file of 4 GiB";
  rtl::TFileReader reader;
  ASSERT_TRUE(reader.Open("T:\\large.bin"));
  EXPECT_EQ(Read(reader, at.QuadPart, 6), "marker");
  EXPECT_EQ(Read(reader, 10, 6), std::string(6, '\0'));
  reader.Close();
  DeleteFileA(path.c_str());
}

}  // namespace
