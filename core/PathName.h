// A String that holds a file or folder path and knows its parts. Paths are
// spelled the Windows way: backslash separators and a drive of a letter and
// a colon; the forward slash means nothing here. The file system queries go
// through the platform's resolver, so they work on any real path.
#pragma once

#include "core/String.h"

class PathName : public String
{
public:
    PathName(const char* text = nullptr);
    PathName(const String& text);
    PathName(const PathName& other);
    ~PathName() override;

    using String::operator=;
    PathName& operator=(const PathName& other);

    // Each getter returns a new String; a path without buffer gives a String
    // without buffer.
    // Up to and including the first ':'; empty without one.
    String GetDrive() const;
    // Up to and including the last '\', minus the drive; no buffer without '\'.
    String GetDirectory() const;
    // After the last '\'; the whole path without one.
    String GetFileName() const;
    // After the last '.' anywhere in the path; no buffer without one.
    String GetExtension() const;
    // The path cut before its last '.', then after the last '\' of the rest.
    String GetBaseName() const;

    // Each rebuilds the whole path from its parts.
    void SetDrive(const String& drive);
    void SetDirectory(const String& directory);
    void SetFileName(const String& fileName);
    void SetBaseName(const String& baseName);
    void SetExtension(const String& extension);

    // True when a directory search finds anything for the path (a file, a
    // folder, or any match of a wildcard pattern).
    bool Exists() const;
    // True when both exist and this one was last written strictly earlier.
    bool IsOlderThan(const String& other) const;

private:
    // Index of the last occurrence of c, or -1.
    int FindLast(char c) const;
    // Bytes [start, end) as a String with a buffer.
    String Slice(int start, int end) const;
};
