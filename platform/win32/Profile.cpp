/*
 * Reads and writes settings files made of sections and "key=value" lines. Each call loads the file
 * into a fresh ProfileDocument and answers from it; a writer changes that copy and saves it
 * through Store, so no parsed file outlives a call. The struct calls carry raw bytes as hex text
 * with a checksum, and writing them goes through WritePrivateProfileStringA. Failures set the last
 * error, while the debug lines about them are held back per thread to avoid repeats.
 */
#include "platform/win32/Profile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/win32/DebugOutput.h"
#include "platform/win32/ErrorText.h"
#include "platform/win32/FileSystem.h"
#include "platform/win32/ProfileDocument.h"

namespace {

// Shared by all threads and read at each save, hence atomic.
std::atomic<bool> gOwnerOnly{false};

// Bounds both struct calls; the longest text is 2 * 32768 + 2 = 65538 characters.
constexpr UINT kMaxStructBytes = 32768;

// Missing and failed are kept apart for the writer: it goes on when the file is missing, but stops
// when the file could not be read, so as not to overwrite its contents.
enum class Loaded
{
    kOk,
    kMissing,
    kFailed,
};

// Sets the last error unless the result is kOk, and hands back the resolved path so that a writer
// saves to the file it loaded.
Loaded LoadFile(LPCSTR fileName, ProfileDocument* document, std::string* path)
{
    if (fileName == nullptr || fileName[0] == '\0') {
        SetLastError(ERROR_INVALID_PARAMETER);
        return Loaded::kFailed;
    }
    *path = ResolvePath(fileName);
    switch (document->Load(*path)) {
    case ProfileDocument::LoadResult::kLoaded: return Loaded::kOk;
    case ProfileDocument::LoadResult::kMissing: SetLastError(ERROR_FILE_NOT_FOUND); return Loaded::kMissing;
    case ProfileDocument::LoadResult::kUnreadable: break;
    }
    // Saved at once, since building and logging the message may change errno.
    const int error = errno;
    // One line per file, not one per key read from it.
    static thread_local std::string lastReported;
    // Only the latest path is remembered, so two unreadable files read in turn are logged each
    // time.
    if (lastReported != *path) {
        lastReported = *path;
        OutputDebugStringA(("Profile: cannot read " + *path + " (" + std::strerror(error) + ")\n").c_str());
    }
    // EIO fills in when the load failed without leaving an error number.
    SetLastErrorFromErrno(error == 0 ? EIO : error);
    return Loaded::kFailed;
}

// The last write failure logged on this thread. A caller that writes its
// keys one call each would otherwise log the same line once per key.
struct WriteFailure
{
    std::string path;
    int error = 0;
};
thread_local WriteFailure gLastWriteFailure;

bool Store(const ProfileDocument& document, const std::string& path)
{
    if (document.Save(path, gOwnerOnly.load())) {
        // A success ends the run of failures, so the next failure on this path is logged again.
        if (gLastWriteFailure.path == path)
            gLastWriteFailure = WriteFailure{};
        return true;
    }
    const int error = errno;
    // Another error on the same path counts as news and is logged.
    if (gLastWriteFailure.path != path || gLastWriteFailure.error != error) {
        gLastWriteFailure = WriteFailure{path, error};
        OutputDebugStringA(("Profile: cannot write " + path + " (" + std::strerror(error) + ")\n").c_str());
    }
    SetLastErrorFromErrno(error);
    return false;
}

bool HasLineEnd(std::string_view text)
{
    return text.find_first_of("\r\n") != std::string_view::npos;
}

bool ValidSection(LPCSTR section)
{
    if (section == nullptr)
        return false;
    const std::string_view name = ProfileDocument::Trim(section);
    // A "]" would end the section header early. Line ends are looked for in the untrimmed text, so
    // one at the edge is refused too.
    return !name.empty() && name.find(']') == std::string_view::npos && !HasLineEnd(section);
}

bool ValidKey(LPCSTR key)
{
    if (key == nullptr)
        return false;
    const std::string_view name = ProfileDocument::Trim(key);
    // An "=" would end the key early, and a leading "[" or ";" would make the line look like a
    // section header or a comment. "a;b" is therefore accepted, ";a" is not.
    return !name.empty() && name.find('=') == std::string_view::npos && name.front() != '[' &&
           name.front() != ';' && !HasLineEnd(key);
}

// The value as the readers give it: without one pair of matching quotes.
std::string Unquote(std::string value)
{
    // The size test keeps a lone quote character from being taken as both ends of a pair.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

// Copies a list of names, each ended by a zero byte, the list by another.
DWORD CopyList(const std::vector<std::string>& names, LPSTR buffer, DWORD size)
{
    if (size == 0)
        return 0;
    if (size == 1) {
        buffer[0] = '\0';
        return 0;
    }
    // Counts the zero after each name but not the one that closes the list: "ab" and "c" in a
    // large buffer give 5.
    DWORD used = 0;
    for (const std::string& name : names) {
        for (char c : name) {
            // Two bytes stay reserved for the closing zeros. With size 5, "ab" and its zero fill
            // three bytes, "c" no longer fits, and the result is "ab" with three zeros and a
            // return value of 3.
            if (used + 2 >= size) {
                buffer[used] = '\0';
                buffer[used + 1] = '\0';
                return size - 2;
            }
            buffer[used++] = c;
        }
        if (used + 2 >= size) {
            buffer[used] = '\0';
            buffer[used + 1] = '\0';
            return size - 2;
        }
        buffer[used++] = '\0';
    }
    buffer[used] = '\0';
    // An empty list still needs two zeros, because readers stop at a double zero.
    if (used == 0 && size > 1)
        buffer[1] = '\0';
    return used;
}

DWORD CopyText(std::string_view text, LPSTR buffer, DWORD size)
{
    if (size == 0)
        return 0;
    // One byte is kept for the zero: "abcdef" with size 4 becomes "abc" and returns 3.
    const size_t length = std::min<size_t>(text.size(), size - 1);
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
    return static_cast<DWORD>(length);
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

} // namespace

UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR fileName)
{
    ProfileDocument document;
    std::string path;
    std::string value;
    // The default stands in for a missing file, section or key, not for a value that is no number.
    if (section == nullptr || key == nullptr || LoadFile(fileName, &document, &path) != Loaded::kOk ||
        !document.FindValue(section, key, &value))
        return static_cast<UINT>(defaultValue);
    value = Unquote(value);
    const char* p = value.c_str();
    while (*p == ' ' || *p == '\t')
        ++p;
    bool negative = false;
    if (*p == '-' || *p == '+') {
        negative = *p == '-';
        ++p;
    }
    // Reading stops at the first character that is not a digit: "12px" gives 12, "0x10" gives 0,
    // and a value without digits gives 0.
    uint32_t number = 0;
    while (*p >= '0' && *p <= '9') {
        number = number * 10u + static_cast<uint32_t>(*p - '0'); // wraps modulo 2^32
        ++p;
    }
    // Negated as unsigned, which cannot overflow: "-5" gives 4294967291, which is -5 again when
    // converted to INT.
    return negative ? 0u - number : number;
}

DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, DWORD size,
                               LPCSTR fileName)
{
    if (buffer == nullptr || size == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    ProfileDocument document;
    std::string path;
    const Loaded loaded = LoadFile(fileName, &document, &path);
    // A null section asks for the section names and a null key for the keys of one section. The
    // last error stays as LoadFile left it.
    if (section == nullptr)
        return CopyList(document.SectionNames(), buffer, size);
    if (key == nullptr)
        return CopyList(document.KeyNames(section), buffer, size);
    std::string value;
    if (loaded == Loaded::kOk && document.FindValue(section, key, &value)) {
        // Lets the caller tell a value that was found, even an empty one, from the default.
        SetLastError(ERROR_SUCCESS);
        return CopyText(Unquote(value), buffer, size);
    }
    std::string_view fallback = defaultValue != nullptr ? defaultValue : "";
    while (!fallback.empty() && (fallback.back() == ' ' || fallback.back() == '\t'))
        fallback.remove_suffix(1);
    // In the other cases LoadFile has already set the more exact error.
    if (loaded == Loaded::kOk)
        SetLastError(ERROR_FILE_NOT_FOUND);
    return CopyText(fallback, buffer, size);
}

BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName)
{
    if (!ValidSection(section) || (key != nullptr && !ValidKey(key))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    ProfileDocument document;
    std::string path;
    if (LoadFile(fileName, &document, &path) == Loaded::kFailed)
        return FALSE;
    if (key == nullptr) {
        // Nothing was removed, so the file is neither rewritten nor created.
        if (!document.RemoveSection(section))
            return TRUE;
    } else if (value == nullptr) {
        if (!document.RemoveKey(section, key))
            return TRUE;
    } else {
        // A value is one line: a line end in it would start a line of its own.
        std::string_view text = value;
        // Without a line end the search gives npos and substr keeps the whole text.
        text = text.substr(0, text.find_first_of("\r\n"));
        document.SetValue(section, key, text);
    }
    return Store(document, path) ? TRUE : FALSE;
}

BOOL GetPrivateProfileStructA(LPCSTR section, LPCSTR key, LPVOID data, UINT size, LPCSTR fileName)
{
    if (section == nullptr || key == nullptr || (data == nullptr && size != 0) || size > kMaxStructBytes) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    ProfileDocument document;
    std::string path;
    std::string value;
    if (LoadFile(fileName, &document, &path) != Loaded::kOk || !document.FindValue(section, key, &value)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    value = Unquote(value);
    // Two digits per byte and two for the checksum: a size of 4 needs exactly 10 characters, so a
    // struct stored with another size is rejected.
    if (value.size() != 2 * static_cast<size_t>(size) + 2) {
        SetLastError(ERROR_INVALID_DATA);
        return FALSE;
    }
    std::vector<unsigned char> bytes(size + 1);
    // Runs through i == size on purpose: the last pair is the checksum.
    for (size_t i = 0; i <= size; ++i) {
        const int high = HexDigit(value[2 * i]);
        const int low = HexDigit(value[2 * i + 1]);
        if (high < 0 || low < 0) {
            SetLastError(ERROR_INVALID_DATA);
            return FALSE;
        }
        bytes[i] = static_cast<unsigned char>(high * 16 + low);
    }
    unsigned sum = 0;
    for (size_t i = 0; i < size; ++i)
        sum += bytes[i];
    if ((sum & 0xFF) != bytes[size]) {
        SetLastError(ERROR_INVALID_DATA);
        return FALSE;
    }
    // The caller's buffer is touched only after the checks have passed; data may be null when size
    // is 0.
    if (size != 0)
        std::memcpy(data, bytes.data(), size);
    return TRUE;
}

BOOL WritePrivateProfileStructA(LPCSTR section, LPCSTR key, LPCVOID data, UINT size, LPCSTR fileName)
{
    // Null data removes the key, or the whole section when the key is null too.
    if (data == nullptr)
        return WritePrivateProfileStringA(section, key, nullptr, fileName);
    if (size > kMaxStructBytes) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    static const char kDigits[] = "0123456789ABCDEF";
    const auto* bytes = static_cast<const unsigned char*>(data);
    std::string text;
    text.reserve(2 * static_cast<size_t>(size) + 2);
    unsigned sum = 0;
    for (UINT i = 0; i < size; ++i) {
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 0x0F];
        sum += bytes[i];
    }
    // Only the low byte of the sum is kept: the bytes 01 FF add up to 0x100 and are stored as
    // "01FF00".
    text += kDigits[(sum >> 4) & 0x0F];
    text += kDigits[sum & 0x0F];
    return WritePrivateProfileStringA(section, key, text.c_str(), fileName);
}

// The setting holds for the whole process, but only the calling thread's failure record is
// cleared.
void SetPrivateProfileOwnerOnly(bool ownerOnly)
{
    gOwnerOnly = ownerOnly;
    // Callers set it around a batch of writes: a new batch logs its first
    // failure again.
    gLastWriteFailure = WriteFailure{};
}
