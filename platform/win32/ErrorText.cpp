/*
 * Turns Win32 error codes into English text and errno values into Win32 error codes. The text
 * comes from a fixed table behind a narrow form of FormatMessageA, which SystemErrorText wraps to
 * get a string without the line end. The errno side is a plain switch, and SetLastErrorFromErrno
 * also stores its result as the last error. Codes unknown to either side still give an answer: a
 * numbered text or ERROR_GEN_FAILURE.
 */
#include "platform/win32/ErrorText.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

struct ErrorText
{
    DWORD code;
    const char* text;
};

// Searched from the top with the first match winning, so the order is free as long as each code
// stands once. An entry's text must not be empty, since an empty text is taken to mean that no
// entry was found. The line end is added later and does not belong here.
constexpr ErrorText kErrorTexts[] = {
    {ERROR_SUCCESS, "The operation completed successfully."},
    {ERROR_FILE_NOT_FOUND, "The system cannot find the file specified."},
    {ERROR_PATH_NOT_FOUND, "The system cannot find the path specified."},
    {ERROR_TOO_MANY_OPEN_FILES, "The system cannot open the file."},
    {ERROR_ACCESS_DENIED, "Access is denied."},
    {ERROR_INVALID_HANDLE, "The handle is invalid."},
    {ERROR_NOT_ENOUGH_MEMORY, "Not enough storage is available to process this command."},
    {ERROR_BAD_FORMAT, "An attempt was made to load a program with an incorrect format."},
    {ERROR_INVALID_DATA, "The data is invalid."},
    {ERROR_OUTOFMEMORY, "Not enough storage is available to complete this operation."},
    {ERROR_WRITE_PROTECT, "The media is write protected."},
    {ERROR_NOT_READY, "The device is not ready."},
    {ERROR_NO_MORE_FILES, "There are no more files."},
    {ERROR_BAD_LENGTH, "The program issued a command but the command length is incorrect."},
    {ERROR_GEN_FAILURE, "A device attached to the system is not functioning."},
    {ERROR_SHARING_VIOLATION, "The process cannot access the file because it is being used by another process."},
    {ERROR_NOT_SUPPORTED, "The request is not supported."},
    {ERROR_FILE_EXISTS, "The file exists."},
    {ERROR_INVALID_PARAMETER, "The parameter is incorrect."},
    {ERROR_DISK_FULL, "There is not enough space on the disk."},
    {ERROR_CALL_NOT_IMPLEMENTED, "This function is not supported on this system."},
    {ERROR_INSUFFICIENT_BUFFER, "The data area passed to a system call is too small."},
    {ERROR_INVALID_NAME, "The filename, directory name, or volume label syntax is incorrect."},
    {ERROR_BAD_PATHNAME, "The specified path is invalid."},
    {ERROR_ALREADY_EXISTS, "Cannot create a file when that file already exists."},
    {ERROR_FILENAME_EXCED_RANGE, "The filename or extension is too long."},
    {ERROR_FILE_TOO_LARGE, "The file size exceeds the limit allowed and cannot be saved."},
    {ERROR_MORE_DATA, "More data is available."},
    {ERROR_NO_MORE_ITEMS, "No more data is available."},
    {ERROR_BADKEY, "The configuration registry key is invalid."},
    {ERROR_CANTOPEN, "The configuration registry key could not be opened."},
    {ERROR_CANTREAD, "The configuration registry key could not be read."},
    {ERROR_CANTWRITE, "The configuration registry key could not be written."},
    {ERROR_REGISTRY_CORRUPT, "The structure of one of the files containing registry data is corrupt."},
    {ERROR_INVALID_WINDOW_HANDLE, "Invalid window handle."},
    {ERROR_CANNOT_FIND_WND_CLASS, "Cannot find window class."},
    {ERROR_CLASS_ALREADY_EXISTS, "Class already exists."},
    {ERROR_CLASS_DOES_NOT_EXIST, "Class does not exist."},
    {ERROR_CLIPBOARD_NOT_OPEN, "Thread does not have a clipboard open."},
    {ERROR_NOT_ENOUGH_QUOTA, "Not enough quota is available to process this command."},
};

} // namespace

// Returns the number of characters written without the terminator, or 0 with the last error set. A
// successful call leaves the last error alone. Source, language and arguments are ignored, so the
// text is English whatever language is asked for.
DWORD FormatMessageA(DWORD flags, LPCVOID /*source*/, DWORD messageId, DWORD /*languageId*/, LPSTR buffer,
                     DWORD size, void* /*arguments*/)
{
    // Only system messages written into the caller's own buffer are handled. With
    // FORMAT_MESSAGE_ALLOCATE_BUFFER the buffer argument is really the address of a pointer, and
    // copying text there would overwrite that pointer.
    if ((flags & FORMAT_MESSAGE_FROM_SYSTEM) == 0 || (flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) != 0 ||
        (flags & (FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_FROM_HMODULE)) != 0 || buffer == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string text;
    for (const ErrorText& entry : kErrorTexts) {
        if (entry.code == messageId) {
            text = entry.text;
            break;
        }
    }
    if (text.empty())
        text = "Unknown error " + std::to_string(messageId) + ".";
    text += "\r\n";
    // Must come before the subtraction below: with a size of 0, size - 1 would wrap to a huge
    // length. A size of 1 has room for the terminator alone.
    if (size < 2) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // A longer text is cut to fit and still counts as success. "Access is denied." with its line
    // end has 19 characters; a size of 10 stores "Access is", puts the terminator at index 9 and
    // returns 9.
    const size_t length = std::min<size_t>(text.size(), size - 1);
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
    return static_cast<DWORD>(length);
}

// Several errno values share one code, so the mapping cannot be reversed.
DWORD ErrorCodeFromErrno(int error)
{
    switch (error) {
    case 0: return ERROR_SUCCESS;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR: return ERROR_ACCESS_DENIED;
    case EROFS: return ERROR_WRITE_PROTECT;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case ENOSPC:
    case EDQUOT: return ERROR_DISK_FULL;
    case EFBIG: return ERROR_FILE_TOO_LARGE;
    case EEXIST: return ERROR_ALREADY_EXISTS;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case EBADF: return ERROR_INVALID_HANDLE;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case ELOOP: return ERROR_BAD_PATHNAME;
    case ENOEXEC: return ERROR_BAD_FORMAT;
    // On Linux EAGAIN has the same value as EWOULDBLOCK and so ends up here too; a separate label
    // for it would be a duplicate case and not compile.
    case EBUSY:
    case ETXTBSY:
    case EWOULDBLOCK: return ERROR_SHARING_VIOLATION;
    case ENOSYS:
    case EOPNOTSUPP: return ERROR_NOT_SUPPORTED;
    default: return ERROR_GEN_FAILURE;
    }
}

// Takes the errno value as an argument, so a caller can save it before other calls change errno. A
// value of 0 sets the last error to ERROR_SUCCESS.
DWORD SetLastErrorFromErrno(int error)
{
    const DWORD code = ErrorCodeFromErrno(error);
    SetLastError(code);
    return code;
}

std::string SystemErrorText(DWORD code)
{
    // Larger than the longest table text and the numbered fallback with their line ends, so
    // nothing is cut.
    char text[256] = {};
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, code, 0, text, sizeof text, nullptr);
    // Stripping the line end lets callers put the text inside a line of their own: the 19
    // characters for ERROR_ACCESS_DENIED become 17. The length test also covers a return of 0,
    // which gives an empty string.
    while (length > 0 && (text[length - 1] == '\r' || text[length - 1] == '\n'))
        --length;
    return std::string(text, length);
}
