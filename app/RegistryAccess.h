// The two settings kept in the registry rather than the options file: the
// CD folder ("CDPath") and the language ("Language"). A value that is
// missing is created with the caller's default, so the registry afterwards
// holds every value the program asked for.
#pragma once

#include "core/String.h"

class RegistryAccess
{
public:
    // The program's key below HKEY_LOCAL_MACHINE.
    static constexpr const char* kKey = "Software\\Corvane Entertainment\\Brannoch";
    // Stored values longer than this many bytes are not read.
    static constexpr int kMaxStringBytes = 256;

    RegistryAccess() = default;
    virtual ~RegistryAccess() = default;

    // True when out was set: to the stored text, or to the default after the
    // default was stored. False leaves out unchanged. A value that exists but
    // cannot be read as a text of at most kMaxStringBytes bytes is left as it
    // is and gives false.
    static bool GetString(const char* key, const char* name, String& out, const char* defaultText);
    // The same for a 32-bit number; a value that exists but is not a 4-byte
    // number is left as it is and gives false.
    static bool GetNumber(const char* key, const char* name, int& out, int defaultValue);
};
