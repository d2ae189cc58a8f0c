/*
 * Keeps registry keys and values in one ini-style text file: a key's full path is a section name,
 * and each of its values is one line in that section. Calls that create, open, read or change
 * something check the handle, load the file afresh and work on that copy; a change is then saved
 * as a whole file. Only the table of open handles lives in memory between calls, guarded by
 * gKeyMutex. EncodeName and EncodeData turn names and data into one-line text, and DecodeData must
 * accept whatever EncodeData writes.
 */
#include "platform/win32/Registry.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/win32/DebugOutput.h"
#include "platform/win32/ErrorText.h"
#include "platform/win32/ProfileDocument.h"
#include "platform/win32/UserFolders.h"

namespace {

// A handle stands for a path and its access rights, not for a place in the file, so it stays
// usable when the file is rewritten. Whether the key still exists shows only when a call looks it
// up.
struct OpenKey
{
    std::string path; // "ROOT\sub\key"
    REGSAM access = 0;
};

// Guards both the table and the counter below it. It is held just for the lookup, insertion or
// removal, not while the file is read or written.
std::mutex gKeyMutex;
std::map<uintptr_t, OpenKey> gOpenKeys;
uintptr_t gNextKey = 0x30000;

// The error codes are unsigned and LSTATUS is signed; converting in one place keeps both sides of
// a comparison the same type.
LSTATUS Status(DWORD code) { return static_cast<LSTATUS>(code); }

// Predefined roots are recognised by value and have no entry in gOpenKeys. Null means that the
// handle must be looked up there.
const char* RootName(HKEY key)
{
    if (key == HKEY_CLASSES_ROOT)
        return "HKEY_CLASSES_ROOT";
    if (key == HKEY_CURRENT_USER)
        return "HKEY_CURRENT_USER";
    if (key == HKEY_LOCAL_MACHINE)
        return "HKEY_LOCAL_MACHINE";
    if (key == HKEY_USERS)
        return "HKEY_USERS";
    return nullptr;
}

// The full path of a key handle, or false for a bad handle.
bool KeyPath(HKEY key, std::string* path, REGSAM* access)
{
    // Roots need no opening and carry full access.
    if (const char* root = RootName(key)) {
        *path = root;
        *access = KEY_ALL_ACCESS;
        return true;
    }
    // Path and access are copied out under the lock, so another thread may close the handle
    // afterwards without pulling the string away.
    std::lock_guard<std::mutex> lock(gKeyMutex);
    auto it = gOpenKeys.find(reinterpret_cast<uintptr_t>(key));
    if (it == gOpenKeys.end())
        return false;
    *path = it->second.path;
    *access = it->second.access;
    return true;
}

// Joins the parent's path and a sub-key: separators folded, blanks and
// empty parts dropped. False for names the file cannot hold.
bool JoinPath(const std::string& parent, LPCSTR subKey, std::string* path)
{
    *path = parent;
    // A null sub-key names the parent itself, and so does an empty one, for which the loop below
    // adds nothing.
    if (subKey == nullptr)
        return true;
    std::string part;
    auto flush = [&]() {
        const std::string_view trimmed = ProfileDocument::Trim(part);
        if (!trimmed.empty())
            *path += "\\" + std::string(trimmed);
        part.clear();
    };
    for (const char* p = subKey; *p != '\0'; ++p) {
        const char c = *p;
        // The path becomes a "[...]" header line, where a ']' would end the name early and a line
        // end would split it.
        if (c == '\r' || c == '\n' || c == ']' || c == '[')
            return false;
        if (c == '\\' || c == '/')
            flush();
        else
            part += c;
    }
    // The last part has no separator after it, so it is added here.
    flush();
    // The whole path, root name included, may take up to 1023 bytes.
    return path->size() < 1024;
}

HKEY MakeHandle(const std::string& path, REGSAM access)
{
    std::lock_guard<std::mutex> lock(gKeyMutex);
    // Values count up in steps of four and are not handed out again after a close, so a stale
    // handle is not found instead of reaching another key.
    const uintptr_t value = gNextKey;
    gNextKey += 4;
    gOpenKeys.emplace(value, OpenKey{path, access});
    return reinterpret_cast<HKEY>(value);
}

bool KeyExists(const ProfileDocument& document, const std::string& path)
{
    // A key also exists when only something below it is stored: "[HKEY_CURRENT_USER\A\B]" alone
    // makes "HKEY_CURRENT_USER\A" exist. The added backslash keeps a sibling such as
    // "HKEY_CURRENT_USER\AB" from matching.
    return document.HasSection(path) || document.HasSectionWithPrefix(path + "\\");
}

// Value names are written quoted, with '"', '\', '=' and control bytes as
// \xHH, so any name fits on the line; the unnamed value is @.
std::string EncodeName(LPCSTR name)
{
    // A value really named "@" is stored as "@" inside quotes, so it does not collide with the
    // unnamed one.
    if (name == nullptr || name[0] == '\0')
        return "@";
    static const char kDigits[] = "0123456789ABCDEF";
    std::string encoded = "\"";
    for (const char* p = name; *p != '\0'; ++p) {
        const auto byte = static_cast<unsigned char>(*p);
        // An '=' must be escaped because the document splits a line at its first '='. The quotes
        // keep leading and trailing blanks from being trimmed and a leading '[' from looking like
        // a header. A name a=b is stored as "a\x3Db".
        if (byte < 0x20 || byte == 0x7F || byte == '"' || byte == '\\' || byte == '=') {
            encoded += "\\x";
            encoded += kDigits[byte >> 4];
            encoded += kDigits[byte & 0x0F];
        } else {
            encoded += static_cast<char>(byte);
        }
    }
    return encoded + "\"";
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

// Picks one of three forms by type and size; each stays on one line and survives trimming. Data
// may be null only when size is zero.
std::string EncodeData(DWORD type, const BYTE* data, DWORD size)
{
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text;
    if (type == REG_DWORD && size == 4) {
        // The bytes are taken as little-endian whatever the host's order: 2A 01 00 00 is 0x12A and
        // is written as dword:0000012A.
        const uint32_t value = static_cast<uint32_t>(data[0]) | (static_cast<uint32_t>(data[1]) << 8) |
                               (static_cast<uint32_t>(data[2]) << 16) | (static_cast<uint32_t>(data[3]) << 24);
        text = "dword:";
        for (int shift = 28; shift >= 0; shift -= 4)
            text += kDigits[(value >> shift) & 0x0F];
        return text;
    }
    if (type == REG_SZ) {
        // The exact bytes: a terminator, when stored, shows as \x00.
        text = "sz:\"";
        // Unlike in names, '=' needs no escape here, since the first '=' of the line already
        // stands before the data.
        for (DWORD i = 0; i < size; ++i) {
            const unsigned char byte = data[i];
            if (byte < 0x20 || byte == 0x7F || byte == '"' || byte == '\\') {
                text += "\\x";
                text += kDigits[byte >> 4];
                text += kDigits[byte & 0x0F];
            } else {
                text += static_cast<char>(byte);
            }
        }
        return text + "\"";
    }
    // Takes every other type, and also a REG_DWORD that is not four bytes long, so the type number
    // and the exact length both survive. Type 3 with bytes 01 FF gives hex(3):01,FF; no data gives
    // hex(3): with nothing after it.
    text = "hex(" + std::to_string(type) + "):";
    for (DWORD i = 0; i < size; ++i) {
        if (i != 0)
            text += ',';
        text += kDigits[data[i] >> 4];
        text += kDigits[data[i] & 0x0F];
    }
    return text;
}

// Strict inverse of EncodeData, as the file can be edited by hand: anything malformed returns
// false. The byte vector may then hold a part of the data, so use it only after true.
bool DecodeData(const std::string& text, DWORD* type, std::vector<BYTE>* bytes)
{
    bytes->clear();
    if (text.rfind("dword:", 0) == 0) {
        const std::string digits = text.substr(6);
        if (digits.size() != 8)
            return false;
        uint32_t value = 0;
        for (char c : digits) {
            const int digit = HexDigit(c);
            if (digit < 0)
                return false;
            value = (value << 4) | static_cast<uint32_t>(digit);
        }
        *type = REG_DWORD;
        // Lowest byte first, the order EncodeData read them in.
        for (int i = 0; i < 4; ++i)
            bytes->push_back(static_cast<BYTE>(value >> (8 * i)));
        return true;
    }
    if (text.rfind("sz:\"", 0) == 0) {
        // The shortest valid text is sz:"" with five characters. With four, the quote at the end
        // would be the opening one, and the length of the body would wrap below zero.
        if (text.size() < 5 || text.back() != '"')
            return false;
        const std::string body = text.substr(4, text.size() - 5);
        for (size_t i = 0; i < body.size(); ++i) {
            if (body[i] == '"')
                return false;
            if (body[i] != '\\') {
                bytes->push_back(static_cast<BYTE>(body[i]));
                continue;
            }
            // An escape takes four characters, so three more must follow the backslash; \x41
            // becomes the single byte 0x41.
            if (i + 3 >= body.size() || body[i + 1] != 'x')
                return false;
            const int high = HexDigit(body[i + 2]);
            const int low = HexDigit(body[i + 3]);
            if (high < 0 || low < 0)
                return false;
            bytes->push_back(static_cast<BYTE>(high * 16 + low));
            i += 3;
        }
        *type = REG_SZ;
        return bytes->size() <= kRegistryMaxValueBytes;
    }
    if (text.rfind("hex(", 0) == 0) {
        const size_t close = text.find("):");
        // The digits start at index 4, so this demands one to ten of them. Ten digits cannot
        // overflow the 64-bit kind, which makes the 32-bit range check below reliable.
        if (close == std::string::npos || close == 4 || close > 14)
            return false;
        uint64_t kind = 0;
        for (size_t i = 4; i < close; ++i) {
            if (text[i] < '0' || text[i] > '9')
                return false;
            kind = kind * 10 + static_cast<uint64_t>(text[i] - '0');
        }
        if (kind > 0xFFFFFFFFu)
            return false;
        const std::string list = text.substr(close + 2);
        for (size_t i = 0; i < list.size();) {
            if (i + 2 > list.size())
                return false;
            const int high = HexDigit(list[i]);
            const int low = HexDigit(list[i + 1]);
            if (high < 0 || low < 0)
                return false;
            bytes->push_back(static_cast<BYTE>(high * 16 + low));
            i += 2;
            // A comma must stand between two bytes and may not end the list, so "01,FF" passes
            // while "01FF" and "01," fail.
            if (i < list.size()) {
                if (list[i] != ',')
                    return false;
                ++i;
                if (i == list.size())
                    return false;
            }
        }
        *type = static_cast<DWORD>(kind);
        return bytes->size() <= kRegistryMaxValueBytes;
    }
    return false;
}

// Loads the registry file: false (and the status) when it cannot be used.
bool LoadRegistry(ProfileDocument* document, std::string* path, LSTATUS* status)
{
    *path = RegistryFilePath();
    if (path->empty()) {
        *status = Status(ERROR_PATH_NOT_FOUND);
        return false;
    }
    switch (document->Load(*path)) {
    case ProfileDocument::LoadResult::kLoaded:
    // A missing file is an empty registry: reads find nothing, and the first change creates the
    // file.
    case ProfileDocument::LoadResult::kMissing: return true;
    case ProfileDocument::LoadResult::kUnreadable: break;
    }
    // Callers stop on false and so never save. Saving the empty document left by a failed load
    // would wipe out the existing file.
    OutputDebugStringA(("Registry: cannot read " + *path + "; it is left as it is\n").c_str());
    *status = Status(ERROR_CANTREAD);
    return false;
}

LSTATUS SaveRegistry(const ProfileDocument& document, const std::string& path)
{
    // True asks for owner-only access on every save, for an existing file too.
    if (document.Save(path, true))
        return Status(ERROR_SUCCESS);
    // Taken at once, because the logging below may change errno.
    const int error = errno;
    OutputDebugStringA(("Registry: cannot write " + path + " (" + std::strerror(error) + ")\n").c_str());
    return Status(error == EACCES || error == EPERM || error == EROFS ? ERROR_ACCESS_DENIED : ERROR_CANTWRITE);
}

// The key a create or open call names below root.
LSTATUS SubKeyPath(HKEY root, LPCSTR subKey, PHKEY result, std::string* parent, std::string* path)
{
    REGSAM parentAccess = 0;
    // Checked before any work, so a create call without a place for the handle does not leave a
    // new key in the file.
    if (result == nullptr)
        return Status(ERROR_INVALID_PARAMETER);
    if (!KeyPath(root, parent, &parentAccess))
        return Status(ERROR_INVALID_HANDLE);
    if (!JoinPath(*parent, subKey, path))
        return Status(ERROR_INVALID_PARAMETER);
    return Status(ERROR_SUCCESS);
}

// The key of a value call, opened with the access right it needs.
LSTATUS ValueKeyPath(HKEY key, REGSAM needed, std::string* path)
{
    REGSAM access = 0;
    if (!KeyPath(key, path, &access))
        return Status(ERROR_INVALID_HANDLE);
    // One shared bit is enough; the value calls each pass a single right.
    if ((access & needed) == 0)
        return Status(ERROR_ACCESS_DENIED);
    return Status(ERROR_SUCCESS);
}

} // namespace

std::string RegistryFilePath()
{
    // A non-empty environment variable replaces the default location. An empty result means that
    // no folder is known, which LoadRegistry reports as ERROR_PATH_NOT_FOUND.
    const char* override = std::getenv("BRANNOCH_REGISTRY");
    if (override != nullptr && override[0] != '\0')
        return override;
    const std::string folder = UserConfigFolder();
    return folder.empty() ? std::string() : folder + "/registry";
}

LSTATUS RegCreateKeyExA(HKEY root, LPCSTR subKey, DWORD /*reserved*/, LPSTR /*className*/, DWORD /*options*/,
                        REGSAM sam, LPSECURITY_ATTRIBUTES /*security*/, PHKEY result, LPDWORD disposition)
{
    std::string parent;
    std::string path;
    const LSTATUS checked = SubKeyPath(root, subKey, result, &parent, &path);
    if (checked != Status(ERROR_SUCCESS))
        return checked;
    ProfileDocument document;
    std::string file;
    LSTATUS status = Status(ERROR_SUCCESS);
    if (!LoadRegistry(&document, &file, &status))
        return status;
    bool created = false;
    // The file is written only for a new key. One that exists merely through its sub-keys counts
    // as opened and gets no section of its own here.
    if (!KeyExists(document, path)) {
        document.AddSection(path);
        // Saved before the handle is made, so a failed write returns its error and leaves no open
        // handle behind.
        status = SaveRegistry(document, file);
        if (status != Status(ERROR_SUCCESS))
            return status;
        created = true;
    }
    *result = MakeHandle(path, sam);
    if (disposition != nullptr)
        *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    return Status(ERROR_SUCCESS);
}

LSTATUS RegOpenKeyExA(HKEY root, LPCSTR subKey, DWORD /*options*/, REGSAM sam, PHKEY result)
{
    std::string parent;
    std::string path;
    const LSTATUS checked = SubKeyPath(root, subKey, result, &parent, &path);
    if (checked != Status(ERROR_SUCCESS))
        return checked;
    ProfileDocument document;
    std::string file;
    LSTATUS status = Status(ERROR_SUCCESS);
    if (!LoadRegistry(&document, &file, &status))
        return status;
    // A predefined root opened with a null or empty sub-key succeeds even if nothing is stored
    // under it. Any other path must exist, including one reached again through an ordinary handle.
    if (RootName(root) == nullptr || path != parent) {
        if (!KeyExists(document, path))
            return Status(ERROR_FILE_NOT_FOUND);
    }
    *result = MakeHandle(path, sam);
    return Status(ERROR_SUCCESS);
}

LSTATUS RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD /*reserved*/, LPDWORD type, LPBYTE data,
                         LPDWORD dataSize)
{
    std::string path;
    const LSTATUS checked = ValueKeyPath(key, KEY_QUERY_VALUE, &path);
    if (checked != Status(ERROR_SUCCESS))
        return checked;
    if (data != nullptr && dataSize == nullptr)
        return Status(ERROR_INVALID_PARAMETER);
    ProfileDocument document;
    std::string file;
    LSTATUS status = Status(ERROR_SUCCESS);
    if (!LoadRegistry(&document, &file, &status))
        return status;
    std::string text;
    // Names are compared without letter case, as in the rest of the document. A missing key and a
    // missing value give the same status.
    if (!document.FindValue(path, EncodeName(valueName), &text))
        return Status(ERROR_FILE_NOT_FOUND);
    DWORD storedType = REG_NONE;
    std::vector<BYTE> bytes;
    if (!DecodeData(text, &storedType, &bytes))
        return Status(ERROR_INVALID_DATA);
    const auto length = static_cast<DWORD>(bytes.size());
    // Set before the size checks, so a caller learns the type even when only asking for the size
    // or when the buffer is too small.
    if (type != nullptr)
        *type = storedType;
    if (data == nullptr) {
        if (dataSize != nullptr)
            *dataSize = length;
        return Status(ERROR_SUCCESS);
    }
    // Nothing is copied when the buffer is too small; the needed size goes back so that the caller
    // can allocate and call again.
    if (*dataSize < length) {
        *dataSize = length;
        return Status(ERROR_MORE_DATA);
    }
    if (length != 0)
        std::memcpy(data, bytes.data(), length);
    const bool text_like = storedType == REG_SZ || storedType == REG_EXPAND_SZ;
    // Strings may be stored without a terminator, so one is added if the buffer has room. For
    // "abc" stored as three bytes and a buffer of four, data[3] becomes zero while the reported
    // size stays 3. This needs the buffer size still in *dataSize, so the length is stored
    // afterwards.
    if (text_like && *dataSize > length && (length == 0 || bytes.back() != 0))
        data[length] = 0;
    *dataSize = length;
    return Status(ERROR_SUCCESS);
}

LSTATUS RegSetValueExA(HKEY key, LPCSTR valueName, DWORD /*reserved*/, DWORD type, const BYTE* data,
                       DWORD dataSize)
{
    std::string path;
    const LSTATUS checked = ValueKeyPath(key, KEY_SET_VALUE, &path);
    if (checked != Status(ERROR_SUCCESS))
        return checked;
    // Null data is fine with size zero and stores an empty value. The size limit is the one
    // DecodeData applies, so an accepted value can be read back.
    if ((data == nullptr && dataSize != 0) || dataSize > kRegistryMaxValueBytes)
        return Status(ERROR_INVALID_PARAMETER);
    ProfileDocument document;
    std::string file;
    LSTATUS status = Status(ERROR_SUCCESS);
    if (!LoadRegistry(&document, &file, &status))
        return status;
    // SetValue adds the section when it is missing, so a key that existed only through its
    // sub-keys gets its own header with its first value.
    document.SetValue(path, EncodeName(valueName), EncodeData(type, data, dataSize));
    return SaveRegistry(document, file);
}

LSTATUS RegDeleteValueA(HKEY key, LPCSTR valueName)
{
    std::string path;
    const LSTATUS checked = ValueKeyPath(key, KEY_SET_VALUE, &path);
    if (checked != Status(ERROR_SUCCESS))
        return checked;
    ProfileDocument document;
    std::string file;
    LSTATUS status = Status(ERROR_SUCCESS);
    if (!LoadRegistry(&document, &file, &status))
        return status;
    // When there is nothing to remove, the file is not rewritten. Removing the last value leaves
    // the section header, so the key itself goes on existing.
    if (!document.RemoveKey(path, EncodeName(valueName)))
        return Status(ERROR_FILE_NOT_FOUND);
    return SaveRegistry(document, file);
}

LSTATUS RegCloseKey(HKEY key)
{
    // Closing a root succeeds and changes nothing; it stays usable.
    if (RootName(key) != nullptr)
        return Status(ERROR_SUCCESS);
    std::lock_guard<std::mutex> lock(gKeyMutex);
    // erase returns how many entries it removed, so closing a handle twice gives
    // ERROR_INVALID_HANDLE the second time.
    return gOpenKeys.erase(reinterpret_cast<uintptr_t>(key)) != 0 ? Status(ERROR_SUCCESS)
                                                                     : Status(ERROR_INVALID_HANDLE);
}
