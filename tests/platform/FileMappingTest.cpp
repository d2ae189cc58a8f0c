/*
 * Exercises the Win32 file mapping calls along their usual path: open a file, create a mapping on
 * it, map a view, then unmap. One test follows a view past the closing of its handles and the
 * removal of its file. The other goes through the requests that must be refused, with the error
 * code where it matters.
 */
#include "platform/win32/FileMapping.h"

#include <gtest/gtest.h>

#include <cstring>
#include <cstdio>
#include <string>

#include "platform/win32/SingleInstance.h"
#include "tests/fixtures/TempFolder.h"

namespace {

HANDLE OpenForReading(const std::string& name)
{
    return CreateFileA(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                       FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
}

} // namespace

TEST(FileMappingTest, ViewOutlivesItsHandlesAndKeepsItsSize)
{
    TempFolder folder;
    const std::string path = folder.Posix("data.bin");
    folder.Write("data.bin", "hello mapped world");
    HANDLE file = OpenForReading(path);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // Starts at a non-zero value to show that GetFileSize really writes the high half.
    DWORD high = 7;
    EXPECT_EQ(GetFileSize(file, &high), 18u);
    EXPECT_EQ(high, 0u);
    // A maximum size of 0, 0 means the whole file.
    HANDLE mapping = CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
    ASSERT_NE(mapping, nullptr);
    const void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(CloseHandle(mapping));
    EXPECT_TRUE(CloseHandle(file));
    // The file may even go: the view still reads it.
    std::remove(path.c_str());
    EXPECT_EQ(std::memcmp(view, "hello mapped world", 18), 0);
    EXPECT_EQ(GetViewSize(view), 18u);
    EXPECT_TRUE(UnmapViewOfFile(view));
    // The address now serves only as a key to look up; the memory behind it must not be read any
    // more.
    EXPECT_EQ(GetViewSize(view), 0u);
    EXPECT_FALSE(UnmapViewOfFile(view));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_ADDRESS);
}

TEST(FileMappingTest, FailuresLeaveNoHandle)
{
    TempFolder folder;
    const std::string empty = folder.Posix("empty.bin");
    folder.Write("empty.bin", "");
    const std::string some = folder.Posix("some.bin");
    folder.Write("some.bin", "abcd");

    EXPECT_EQ(OpenForReading(folder.Posix("missing.bin")), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(OpenForReading(folder.Posix()), INVALID_HANDLE_VALUE);
    EXPECT_EQ(CreateFileA(some.c_str(), GENERIC_READ, 0, nullptr, 1, 0, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetFileSize(nullptr, nullptr), INVALID_FILE_SIZE);

    HANDLE file = OpenForReading(empty);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // An empty file can be opened but not mapped, as there is nothing to map.
    EXPECT_EQ(CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, 0, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_FILE_INVALID);
    CloseHandle(file);

    file = OpenForReading(some);
    // The file was opened for reading only, so a writable mapping is refused; 9 bytes are more
    // than the 4 it holds. Exactly 4 is accepted.
    EXPECT_EQ(CreateFileMappingA(file, nullptr, PAGE_READWRITE, 0, 0, nullptr), nullptr);
    EXPECT_EQ(CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, 9, nullptr), nullptr);
    HANDLE mapping = CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, 4, nullptr);
    ASSERT_NE(mapping, nullptr);
    // File and mapping handles are not interchangeable, in either direction.
    EXPECT_EQ(GetFileSize(mapping, nullptr), INVALID_FILE_SIZE);
    EXPECT_EQ(MapViewOfFile(file, FILE_MAP_READ, 0, 0, 0), nullptr);
    // Views cover the mapping in full: an offset of 1 and a length of 3 out of 4 are both refused.
    EXPECT_EQ(MapViewOfFile(mapping, FILE_MAP_READ, 0, 1, 0), nullptr);
    EXPECT_EQ(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 3), nullptr);
    CloseHandle(mapping);
    CloseHandle(file);
}
