#include "app/RegistryAccess.h"

#include <cstring>
#include <string>

#include "core/LogStream.h"
#include "platform/win32/Registry.h"

namespace {

bool OpenKey(const char* key, HKEY* handle)
{
    char className[] = "Brannoch";
    DWORD disposition = 0;
    const LSTATUS status = RegCreateKeyExA(HKEY_LOCAL_MACHINE, key, 0, className, REG_OPTION_NON_VOLATILE,
                                           KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, handle, &disposition);
    if (status != static_cast<LSTATUS>(ERROR_SUCCESS)) {
        LogLine("RegCreateKey() failed.");
        return false;
    }
    return true;
}

// Stores the default after a query found no value; false when that fails.
// A value not stored yet is what every first start meets: not a failure.
bool StoreDefault(HKEY handle, const char* name, DWORD type, const BYTE* data, DWORD size)
{
    gLogStream << "Registry: no value \"" << (name ? name : "") << "\" stored yet, setting default value\n";
    gLogStream.Flush();
    if (RegSetValueExA(handle, name, 0, type, data, size) != static_cast<LSTATUS>(ERROR_SUCCESS)) {
        LogLine("RegSetValueEx() failed.");
        return false;
    }
    return true;
}

// A value that exists in a form this accessor cannot read is never
// overwritten with the default: it may be the user's own setting.
void LogUnreadable(const char* name)
{
    gLogStream << "RegQueryValueEx() failed: the value " << (name ? name : "") << " has a form that cannot be read"
               << "\n";
    gLogStream.Flush();
}

} // namespace

bool RegistryAccess::GetString(const char* key, const char* name, String& out, const char* defaultText)
{
    HKEY handle = nullptr;
    if (!OpenKey(key, &handle))
        return false;

    // One spare byte for the terminator the query adds to a text stored
    // without one.
    char buffer[kMaxStringBytes + 1] = {};
    DWORD type = REG_NONE;
    DWORD size = kMaxStringBytes;
    const LSTATUS status = RegQueryValueExA(handle, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
    bool result = false;
    if (status == static_cast<LSTATUS>(ERROR_SUCCESS)) {
        if (type == REG_SZ || type == REG_EXPAND_SZ) {
            // Exactly the stored characters, up to a terminator when one was
            // stored.
            const size_t length = strnlen(buffer, size > kMaxStringBytes ? kMaxStringBytes : size);
            out = std::string(buffer, length).c_str();
            result = true;
        } else {
            LogUnreadable(name);
        }
    } else if (status == static_cast<LSTATUS>(ERROR_FILE_NOT_FOUND)) {
        const char* text = defaultText ? defaultText : "";
        if (StoreDefault(handle, name, REG_SZ, reinterpret_cast<const BYTE*>(text),
                         static_cast<DWORD>(std::strlen(text)))) {
            out = text;
            result = true;
        }
    } else {
        LogUnreadable(name);
    }
    RegCloseKey(handle);
    return result;
}

bool RegistryAccess::GetNumber(const char* key, const char* name, int& out, int defaultValue)
{
    HKEY handle = nullptr;
    if (!OpenKey(key, &handle))
        return false;

    BYTE buffer[4] = {};
    DWORD type = REG_NONE;
    DWORD size = sizeof buffer;
    const LSTATUS status = RegQueryValueExA(handle, name, nullptr, &type, buffer, &size);
    bool result = false;
    if (status == static_cast<LSTATUS>(ERROR_SUCCESS)) {
        if (type == REG_DWORD && size == 4) {
            const uint32_t value = static_cast<uint32_t>(buffer[0]) | (static_cast<uint32_t>(buffer[1]) << 8) |
                                   (static_cast<uint32_t>(buffer[2]) << 16) |
                                   (static_cast<uint32_t>(buffer[3]) << 24);
            out = static_cast<int>(value);
            result = true;
        } else {
            LogUnreadable(name);
        }
    } else if (status == static_cast<LSTATUS>(ERROR_FILE_NOT_FOUND)) {
        const uint32_t value = static_cast<uint32_t>(defaultValue);
        const BYTE data[4] = {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8), static_cast<BYTE>(value >> 16),
                              static_cast<BYTE>(value >> 24)};
        if (StoreDefault(handle, name, REG_DWORD, data, sizeof data)) {
            out = defaultValue;
            result = true;
        }
    } else {
        LogUnreadable(name);
    }
    RegCloseKey(handle);
    return result;
}
