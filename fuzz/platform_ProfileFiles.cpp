// Hostile ini and registry files: every read answers, and a write changes
// only the line it is about.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Scratch.h"
#include "platform/win32/Profile.h"
#include "platform/win32/ProfileDocument.h"
#include "platform/win32/Registry.h"

namespace {

// The folder is made on the first call and reused by later inputs. The variable is set in the same
// step, before the first profile call.
const std::string& Folder()
{
    static const std::string folder = [] {
        setenv("BRANNOCH_QUIET_DEBUG", "1", 1);
        return fuzzing::MakeScratchFolder("profile").string();
    }();
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string ini = Folder() + "/fuzz.ini";
    fuzzing::WriteInput(ini, data, size);

    char buffer[64];
    GetPrivateProfileStringA("Brannoch", "PlayerName", "x", buffer, sizeof buffer, ini.c_str());
    // The 64 bytes hold at most 63 characters and the terminator, so a longer value has to arrive
    // cut and still terminated.
    if (std::strlen(buffer) >= sizeof buffer)
        std::abort();
    // A null section asks for the section names, and a null key for the key names of one section.
    GetPrivateProfileStringA(nullptr, nullptr, "", buffer, sizeof buffer, ini.c_str());
    GetPrivateProfileStringA("Brannoch", nullptr, "", buffer, sizeof buffer, ini.c_str());
    GetPrivateProfileIntA("Brannoch", "ScreenWidth", 640, ini.c_str());
    unsigned char guid[16];
    GetPrivateProfileStructA("Brannoch", "DisplayDeviceGuid", guid, sizeof guid, ini.c_str());

    // One write keeps every other line as it was.
    ProfileDocument before;
    // Parsed from the input itself, not from the file, so it keeps the state from before the
    // write.
    before.Parse(std::string_view(reinterpret_cast<const char*>(data), size));
    if (WritePrivateProfileStringA("Brannoch", "FuzzKey", "1", ini.c_str())) {
        ProfileDocument after;
        if (after.Load(ini) != ProfileDocument::LoadResult::kLoaded)
            std::abort();
        std::string value;
        if (!after.FindValue("Brannoch", "FuzzKey", &value) || value != "1")
            std::abort();
        // The input may already hold FuzzKey, and the write may have had to create the section.
        // Dropping the key and adding the section on both sides evens this out: for an empty
        // input, both end up with just the section.
        after.RemoveKey("Brannoch", "FuzzKey");
        before.RemoveKey("Brannoch", "FuzzKey");
        before.AddSection("Brannoch");
        after.AddSection("Brannoch");
        // Adding a line at the end may end the file with a line end.
        auto body = [](std::string text) {
            // Makes "a=1" and "a=1" with a line end compare equal.
            while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
                text.pop_back();
            return text;
        };
        if (body(after.Text()) != body(before.Text()))
            std::abort();
    }

    const std::string registry = Folder() + "/registry";
    fuzzing::WriteInput(registry, data, size);
    // The same bytes now serve as the registry file; the variable has to name it before the key is
    // opened.
    setenv("BRANNOCH_REGISTRY", registry.c_str(), 1);
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Corvane Entertainment\\Brannoch", 0, KEY_READ, &key) ==
        ERROR_SUCCESS) {
        BYTE value[256];
        DWORD length = sizeof value;
        DWORD type = 0;
        // The length goes in as the buffer's size and comes back as the value's, so a success must
        // not report over 256.
        if (RegQueryValueExA(key, "CDPath", nullptr, &type, value, &length) == ERROR_SUCCESS && length > sizeof value)
            std::abort();
        // The query above may have changed the length, so it is set back to the full buffer size.
        length = sizeof value;
        RegQueryValueExA(key, "Language", nullptr, &type, value, &length);
        RegCloseKey(key);
    }
    return 0;
}
