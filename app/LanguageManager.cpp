/*
 * Reads a count and that many folder names from the list file, then repairs names whose folder is
 * missing. Load runs first; UseFirstFolderWhenEmpty can follow it and acts only when no usable
 * list resulted. GetFolder then maps any index to a name. All of them share mCount and mLanguages,
 * which Reset replaces together.
 */
#include "app/LanguageManager.h"

#include <fstream>

#include "core/LogStream.h"
#include "core/Parser.h"
#include "core/PathName.h"
#include "platform/win32/FileSystem.h"

namespace {

bool FolderExists(const String& textFolder, const String& entry)
{
    PathName path(textFolder + "\\" + entry);
    return path.Exists();
}

// Letters compared without case, as the file system compares names.
bool SameNameIgnoringCase(const char* a, const char* b)
{
    // Only A to Z are folded; other bytes must match exactly. Comparing "font" with "fonts" ends
    // at '\0' against 's', so neither string is read past its end.
    for (;; ++a, ++b) {
        char ca = *a;
        char cb = *b;
        if (ca >= 'A' && ca <= 'Z')
            ca = static_cast<char>(ca - 'A' + 'a');
        if (cb >= 'A' && cb <= 'Z')
            cb = static_cast<char>(cb - 'A' + 'a');
        if (ca != cb)
            return false;
        if (ca == '\0')
            return true;
    }
}

} // namespace

LanguageManager::LanguageManager() : mCount(0), mLanguages(nullptr) {}

LanguageManager::~LanguageManager()
{
    delete[] mLanguages;
}

void LanguageManager::Reset(int count)
{
    delete[] mLanguages;
    // The array is owned here and freed by the destructor. A count of 0 or less leaves a null
    // pointer, which the readers test for.
    mLanguages = count > 0 ? new String[count] : nullptr;
    mCount = count;
}

bool LanguageManager::Load(const String& textFolder)
{
    PathName path;
    path.SetDirectory(textFolder.EndsWith("\\") ? textFolder : textFolder + "\\");
    path.SetFileName("languages.dir");

    std::ifstream file;
    if (FileExistsResolved(path))
        file.open(ResolvePath(static_cast<const char*>(path)), std::ios::in | std::ios::binary);
    if (!file.is_open())
        return false;

    Parser parser(file);
    bool complete = false;
    try {
        if (!parser.GetToken())
            throw Parser::ReadException();
        const int count = Parser::ToInt(parser.mToken);
        if (count < 0 || count > kMaxLanguages) {
            if (count > kMaxLanguages) {
                gLogStream << "LanguageManager: refusing the count " << count << " of " << path << "\n";
                gLogStream.Flush();
            }
            // A negative count is stored as it is and one that is too large becomes 0: -2 stays
            // -2, 300 gives 0. Either way mCount is not positive, which lets
            // UseFirstFolderWhenEmpty step in.
            mCount = count < 0 ? count : 0;
            return false;
        }
        Reset(count);
        for (int i = 0; i < mCount; ++i)
            parser.ReadString(mLanguages[i]);
        complete = true;
    } catch (const Parser::ReadException&) {
        // A list that breaks off keeps its full size; the entries not reached hold default
        // strings, and CheckFolders still goes over them below.
        complete = false;
    }
    file.close();
    CheckFolders(textFolder);
    return complete;
}

void LanguageManager::CheckFolders(const String& textFolder)
{
    for (int i = 0; i < mCount; ++i) {
        if (FolderExists(textFolder, mLanguages[i]))
            continue;
        // With "A", "B", "C" listed and only the folder B present, entries 0 and 2 both become
        // "B". The list keeps its length, so a stored language index stays in range.
        for (int j = 0; j < mCount; ++j) {
            if (FolderExists(textFolder, mLanguages[j])) {
                mLanguages[i] = mLanguages[j];
                break;
            }
        }
    }
}

void LanguageManager::UseFirstFolderWhenEmpty(const String& textFolder)
{
    if (mCount > 0 && mLanguages != nullptr)
        return;

    String found("");
    WIN32_FIND_DATAA data;
    const String pattern = textFolder + "\\*";
    HANDLE search = FindFirstFileA(pattern, &data);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const char* name = data.cFileName;
            // In a do-while, continue jumps to the condition, so the search still moves on to the
            // next name.
            if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
                continue;
            if (SameNameIgnoringCase(name, ".") || SameNameIgnoringCase(name, "..") ||
                SameNameIgnoringCase(name, "font") || SameNameIgnoringCase(name, "interface"))
                continue;
            found = name;
            break;
        } while (FindNextFileA(search, &data));
        FindClose(search);
    }

    // The list gets its one entry even when found is empty, so a later call returns at the top and
    // does not search again.
    Reset(1);
    mLanguages[0] = found;
    if (found.Length() > 0)
        gLogStream << "LanguageManager: no language list in " << ResolvePath(static_cast<const char*>(textFolder)) << ", using the folder " << found
                   << "\n";
    else
        gLogStream << "LanguageManager: no language list and no language folder in " << ResolvePath(static_cast<const char*>(textFolder))
                   << "\n";
    gLogStream.Flush();
}

int LanguageManager::ClampIndex(int index) const
{
    if (mCount <= 0 || mLanguages == nullptr || index < 0)
        return 0;
    // With 3 entries, 5 becomes 2; negative indexes have already become 0.
    return index >= mCount ? mCount - 1 : index;
}

const String& LanguageManager::GetFolder(int index) const
{
    // Static, because the caller receives a reference that must outlive the call.
    static const String kNoFolder("");
    if (mCount <= 0 || mLanguages == nullptr)
        return kNoFolder;
    return mLanguages[ClampIndex(index)];
}
