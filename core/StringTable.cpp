#include "core/StringTable.h"

#include <fstream>

#include "core/LogStream.h"
#include "core/Parser.h"
#include "core/PathName.h"
#include "platform/win32/FileSystem.h"

bool StringTable::Load(const String& path)
{
    std::ifstream file;
    // A folder opens as a stream on Linux but is no table.
    if (PathName(path).Exists() && FileExistsResolved(path))
        file.open(ResolvePath(static_cast<const char*>(path)), std::ios::in);
    if (!file.is_open() || !file) {
        gLogStream << "StringTable: unable to open " << ResolvePath(static_cast<const char*>(path)) << "\n";
        gLogStream.Flush();
        return false;
    }
    Parser parser(file);
    int pairs = 0;
    for (;;) {
        if (parser.mAtEnd || !parser.GetToken())
            return true;
        const String key = parser.GetTokenString();
        // A key without a text at the end of the file is dropped.
        if (!parser.GetToken())
            return true;
        mTable.emplace(key, parser.GetTokenString());
        if (++pairs > kMaxPairs) {
            gLogStream << "StringTable: more than " << kMaxPairs << " pairs in " << path << "\n";
            gLogStream.Flush();
            return false;
        }
    }
}

String StringTable::Lookup(const String& key) const
{
    const auto found = mTable.find(key);
    return found == mTable.end() ? key : found->second;
}
