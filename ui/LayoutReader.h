// Reads one layout file into a UI manager: creates each widget through the
// manager's factory, hands it its creation and keyword lines, nests it in its
// parent and makes the outermost container the root.
//
// A file that cannot be read to a root fails as a whole: the reader logs the
// file, the line and the reason, deletes everything it built and drops the
// role slots it appended, so the manager is left as it was.
#pragma once

#include <istream>
#include <string>

#include "core/SinglyLinkedList.h"
#include "core/String.h"

class VComponent;
class VUIManager;

class LayoutReader
{
public:
    // Deepest nesting of blocks a layout may use.
    static constexpr int kMaxDepth = 256;

    LayoutReader(VUIManager& manager, const String& path);
    ~LayoutReader();

    LayoutReader(const LayoutReader&) = delete;
    LayoutReader& operator=(const LayoutReader&) = delete;

    // Reads the file named at construction.
    bool Read();
    // Reads layout lines from a stream (the path only names it in the log).
    bool ReadFrom(std::istream& in);

    // Removes comments from one line: "//" ends the line and "/* ... */" is
    // dropped, both only where a token could start (as the text Parser has
    // them). Each line is tokenised on its own, so a "/*" left open ends with
    // its line and the next line is read as usual.
    static std::string StripComments(const std::string& line);

private:
    enum class LineResult
    {
        kNext,
        kRootMade,
        kFailed,
    };

    // Reads the next line without its line end; false at the end of input.
    // A line longer than the limit sets tooLong and is not kept.
    bool NextLine(std::istream& in, std::string& line, bool& tooLong);
    LineResult HandleLine(const std::string& line);
    LineResult CloseBlock();
    LineResult MakeRoot(VComponent* root);
    LineResult Fail(const char* reason, const char* detail = nullptr);
    // Deletes every component this load built and drops its role slots.
    void Discard();

    VUIManager& mManager;
    String mPath;
    int mLineNumber;
    int mRolesBefore;
    int mLastGroupBefore;
    // Open parents, innermost at the front.
    SinglyLinkedList<VComponent*> mParents;
};
