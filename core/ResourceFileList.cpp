/*
 * Reads a short list of file names through the parser and joins the one asked for to a folder
 * prefix, falling back to a fixed name for an index outside the names read.
 */
#include "core/ResourceFileList.h"

#include <fstream>

#include "core/LogStream.h"
#include "core/Parser.h"
#include "platform/win32/FileSystem.h"

ResourceFileList::ResourceFileList() : mCount(0), mFolder("\\") {}

ResourceFileList::~ResourceFileList() = default;

void ResourceFileList::SetFolder(const String& folder)
{
    mFolder = folder + "\\";
}

bool ResourceFileList::Load(const String& path)
{
    std::ifstream file;
    // A folder opens as a stream on Linux but is no list.
    if (FileExistsResolved(path))
        file.open(ResolvePath(static_cast<const char*>(path)), std::ios::in);
    if (!file.is_open()) {
        gLogStream << "ResourceFileList: unable to open " << ResolvePath(static_cast<const char*>(path)) << "\n";
        gLogStream.Flush();
        return false;
    }
    Parser parser(file);
    int count = 0;
    bool complete = false;
    try {
        while (count < kMaxNames && !parser.mAtEnd) {
            parser.ReadString(mNames[count]);
            ++count;
        }
        complete = count == kMaxNames;
    } catch (const Parser::ReadException&) {
        complete = false;
    }
    // Set after an exception too, so the names read before it count. Names from an earlier, longer
    // load may remain past the count, where GetPath does not reach them.
    mCount = count;
    return complete;
}

PathName& ResourceFileList::GetPath(int index)
{
    // With two names read, index 1 gives the second name and index 2 the default.
    if (index >= 0 && index < mCount)
        mPath = mFolder + mNames[index];
    else
        mPath = mFolder + kDefaultName;
    return mPath;
}
