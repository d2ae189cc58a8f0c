// The list of language folders below the text folder, read from
// "languages.dir". The option "Language" is an index into it.
#pragma once

#include "core/String.h"

class LanguageManager
{
public:
    // Counts above this are refused like a negative count: the file is
    // small by nature and the count sizes an allocation.
    static constexpr int kMaxLanguages = 256;

    LanguageManager();
    virtual ~LanguageManager();

    LanguageManager(const LanguageManager&) = delete;
    LanguageManager& operator=(const LanguageManager&) = delete;

    // Reads "languages.dir" from the folder, then points every missing
    // language at the first one whose folder exists. True when the count and
    // every name were read.
    bool Load(const String& textFolder);
    // Replaces each entry whose folder does not exist by the first entry
    // whose folder does; entries stay as they are when none exists.
    void CheckFolders(const String& textFolder);

    // With no usable list (no file, a count of 0 or less), makes a list of
    // one entry: the first folder below the text folder (the font and
    // interface folders aside), or "" when there is none. Logs one line when
    // it steps in.
    void UseFirstFolderWhenEmpty(const String& textFolder);

    // The index moved into the list: 0 below it, the last entry above it;
    // 0 for an empty list.
    int ClampIndex(int index) const;
    // The folder name of the language at the index (clamped); "" with no
    // list.
    const String& GetFolder(int index) const;

    int mCount;
    String* mLanguages;

private:
    void Reset(int count);
};
