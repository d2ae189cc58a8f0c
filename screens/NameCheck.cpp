/*
 * Looks through a string's bytes for the first ASCII letter or digit; a null buffer or an empty
 * text gives false.
 */
#include "screens/NameCheck.h"

bool HasAlphanumeric(const String& text)
{
    const char* bytes = static_cast<const char*>(text);
    if (bytes == nullptr)
        return false;
    for (const char* p = bytes; *p != '\0'; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))
            return true;
    }
    return false;
}
