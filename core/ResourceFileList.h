// The names of the user-interface resource files, read from the list file
// in the installation folder. A number the file did not supply gives the
// default file.
#pragma once

#include "core/PathName.h"
#include "core/String.h"

class ResourceFileList
{
public:
    static constexpr int kMaxNames = 4;
    static constexpr const char* kDefaultName = "zemvara.rsf";

    ResourceFileList();
    ~ResourceFileList();

    ResourceFileList(const ResourceFileList&) = delete;
    ResourceFileList& operator=(const ResourceFileList&) = delete;

    // The folder the names are relative to; a backslash is added.
    void SetFolder(const String& folder);
    // Reads up to four names. True when four were read; false when the file
    // cannot be opened (nothing changes) or ends early (the names read are
    // kept and counted).
    bool Load(const String& path);
    // The folder followed by name number index, or by the default name when
    // the file did not supply that number. The same object is returned on
    // every call; its text changes with the next call.
    PathName& GetPath(int index);

    int mCount;
    PathName mFolder;
    PathName mPath;
    String mNames[kMaxNames];
};
