/*
 * Turns a path into an open descriptor, the descriptor into a mapping object and the mapping into
 * a view in memory, each step taking the handle that the one before returned. Descriptors belong
 * to registered objects whose destructors close them; views are no handles but entries in an
 * address table under one mutex. The size is read once at opening and handed along, so later steps
 * work with that number, not with the file's current length.
 */
#include "platform/win32/FileMapping.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/win32/ErrorText.h"
#include "platform/win32/SingleInstance.h"

namespace {

// An open descriptor with the size it had when opened.
class OpenFile : public KernelObject
{
public:
    // Takes over fd: the destructor closes it, so each object needs a descriptor of its own.
    OpenFile(int fd, uint64_t size) : mFd(fd), mSize(size) {}
    ~OpenFile() override { close(mFd); }
    int Fd() const { return mFd; }
    uint64_t Size() const { return mSize; }

private:
    int mFd;
    uint64_t mSize;
};

// A mapping keeps its own descriptor so that closing the file handle first
// does no harm.
class FileMappingObject : public OpenFile
{
public:
    using OpenFile::OpenFile;
};

// Live views by address, each with its size.
std::mutex gViewsLock;
// The key is the exact address mmap returned; a pointer into the middle of a view finds nothing.
std::map<const void*, size_t> gViews;

} // namespace

HANDLE CreateFileA(LPCSTR name, DWORD access, DWORD /*shareMode*/, LPSECURITY_ATTRIBUTES /*security*/,
                   DWORD creation, DWORD /*flags*/, HANDLE /*templateFile*/)
{
    if (name == nullptr || access != GENERIC_READ || creation != OPEN_EXISTING) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    const std::string path = ResolvePath(name);
    // O_CLOEXEC keeps the descriptor out of programs started later; O_NOCTTY matters because a
    // terminal device could be opened here before the type check below refuses it.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        SetLastErrorFromErrno(errno);
        return INVALID_HANDLE_VALUE;
    }
    struct stat info;
    // POSIX lets a folder be opened for reading, so the type is checked afterwards, on the
    // descriptor itself, where a rename of the path cannot change the answer.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    // Only a hint for read-ahead over the whole file (length 0 means to the end), so its result is
    // not looked at.
    posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    return RegisterKernelObject(new OpenFile(fd, static_cast<uint64_t>(info.st_size)));
}

DWORD GetFileSize(HANDLE file, LPDWORD sizeHigh)
{
    const OpenFile* object = LookUpKernelObjectAs<OpenFile>(file);
    // A mapping is an OpenFile too by inheritance; the cast keeps its handle from passing as a
    // file.
    if (object == nullptr || dynamic_cast<const FileMappingObject*>(object) != nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return INVALID_FILE_SIZE;
    }
    if (sizeHigh != nullptr)
        *sizeHigh = static_cast<DWORD>(object->Size() >> 32);
    // A low half of 0xFFFFFFFF is also a valid answer, for a size of 0x1FFFFFFFF say, so a caller
    // can tell it from INVALID_FILE_SIZE only by the cleared error.
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(object->Size());
}

HANDLE CreateFileMappingOfFile(HANDLE file, DWORD protect, DWORD maximumSizeHigh, DWORD maximumSizeLow)
{
    const OpenFile* object = LookUpKernelObjectAs<OpenFile>(file);
    if (object == nullptr || dynamic_cast<const FileMappingObject*>(object) != nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    const uint64_t asked = (static_cast<uint64_t>(maximumSizeHigh) << 32) | maximumSizeLow;
    if (protect != PAGE_READONLY || (asked != 0 && asked != object->Size())) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // mmap refuses a length of 0, and a size beyond size_t would be cut by the cast in
    // MapViewOfFile.
    if (object->Size() == 0 || object->Size() > SIZE_MAX) {
        SetLastError(ERROR_FILE_INVALID);
        return nullptr;
    }
    // The duplicate has its own lifetime, as both objects close what they hold.
    const int fd = fcntl(object->Fd(), F_DUPFD_CLOEXEC, 0);
    if (fd < 0) {
        SetLastErrorFromErrno(errno);
        return nullptr;
    }
    return RegisterKernelObject(new FileMappingObject(fd, object->Size()));
}

LPVOID MapViewOfFile(HANDLE mapping, DWORD access, DWORD offsetHigh, DWORD offsetLow, size_t bytes)
{
    const FileMappingObject* object = LookUpKernelObjectAs<FileMappingObject>(mapping);
    if (object == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    const size_t size = static_cast<size_t>(object->Size());
    if (access != FILE_MAP_READ || offsetHigh != 0 || offsetLow != 0 || (bytes != 0 && bytes != size)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    void* base = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, object->Fd(), 0);
    if (base == MAP_FAILED) {
        SetLastErrorFromErrno(errno);
        return nullptr;
    }
    // The lock is not needed for mmap: a fresh address cannot still be in the table, because
    // UnmapViewOfFile erases the entry before it frees the address.
    const std::lock_guard<std::mutex> hold(gViewsLock);
    gViews[base] = size;
    SetLastError(ERROR_SUCCESS);
    return base;
}

BOOL UnmapViewOfFile(LPCVOID base)
{
    size_t size = 0;
    {
        const std::lock_guard<std::mutex> hold(gViewsLock);
        const auto found = gViews.find(base);
        if (found == gViews.end()) {
            SetLastError(ERROR_INVALID_ADDRESS);
            return FALSE;
        }
        size = found->second;
        gViews.erase(found);
    }
    // Unmapping comes after the erase. The other way round, another thread could be given the same
    // address in between and lose its new entry.
    munmap(const_cast<void*>(base), size);
    return TRUE;
}

size_t GetViewSize(LPCVOID base)
{
    const std::lock_guard<std::mutex> hold(gViewsLock);
    const auto found = gViews.find(base);
    return found == gViews.end() ? 0 : found->second;
}
