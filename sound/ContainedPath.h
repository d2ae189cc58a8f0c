// Sound and movie names come from data files. They may name subfolders
// ("English\vo_ack.wav") but must stay inside the folder they are looked up
// in: no absolute path, no drive and no ".." component.
#pragma once

#include <cctype>
#include <cstring>

inline bool IsContainedPath(const char* name)
{
    if (!name || !*name || name[0] == '\\' || name[0] == '/')
        return false;
    if (std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':')
        return false;
    const char* component = name;
    for (const char* p = name;; ++p)
    {
        if (*p == '\\' || *p == '/' || *p == '\0')
        {
            if (p - component == 2 && component[0] == '.' && component[1] == '.')
                return false;
            if (*p == '\0')
                return true;
            component = p + 1;
        }
    }
}
