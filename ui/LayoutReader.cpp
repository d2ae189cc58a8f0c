/*
 * Builds a component tree from layout text and installs it as the manager's root. ReadFrom pulls
 * lines through NextLine and StripComments and gives each to HandleLine until one ends the load
 * with a root or a failure. The innermost open block is mManager.mCurrent until its first child
 * starts; from then on it waits at the front of mParents, and mCurrent is null between children.
 * CloseBlock joins a finished component to its parent, or passes the outermost one to MakeRoot.
 * Errors met while reading lines go through Fail, which logs and then has Discard delete whatever
 * those two places still hold.
 */
#include "ui/LayoutReader.h"

#include <exception>
#include <fstream>

#include "core/LogStream.h"
#include "core/Parser.h"
#include "core/PathName.h"
#include "platform/win32/FileSystem.h"
#include "ui/LayoutLine.h"
#include "ui/VComponent.h"
#include "ui/VUIManager.h"

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// The file part of a name from a layout line: string tables live in the
// resource folder and nowhere else.
String PlainFileName(const String& name)
{
    const char* text = name;
    if (!text)
        return String("");
    // The base moves past each separator, so "C:text/en.txt" gives "en.txt" and "text/" gives an
    // empty name, which HandleLine rejects.
    const char* base = text;
    for (const char* p = text; *p; ++p) {
        if (*p == '\\' || *p == '/' || *p == ':')
            base = p + 1;
    }
    return String(base);
}

} // namespace

// The role count and last group are recorded here, not when reading starts. Roles that anyone else
// appends between construction and a failed read would be dropped with this load's own.
LayoutReader::LayoutReader(VUIManager& manager, const String& path)
    : mManager(manager), mPath(path), mLineNumber(0), mRolesBefore(manager.mRoles.mCount),
      mLastGroupBefore(manager.mLastGroup)
{
}

LayoutReader::~LayoutReader() = default;

std::string LayoutReader::StripComments(const std::string& line)
{
    std::string out;
    out.reserve(line.size());
    size_t i = 0;
    const size_t n = line.size();
    while (i < n) {
        const char c = line[i];
        if (IsBlank(c)) {
            out += c;
            ++i;
            continue;
        }
        // A token could start here.
        if (c == '/' && i + 1 < n && line[i + 1] == '/')
            return out;
        if (c == '/' && i + 1 < n && line[i + 1] == '*') {
            const size_t end = line.find("*/", i + 2);
            if (end == std::string::npos)
                return out;
            i = end + 2;
            out += ' ';
            continue;
        }
        // Comment marks inside the quotes are copied untouched. Scanning resumes right behind the
        // closing quote as if a new token could start there.
        if (c == '"') {
            // A quoted token runs to its closing quote or the line's end.
            const size_t close = line.find('"', i + 1);
            const size_t end = close == std::string::npos ? n : close + 1;
            out.append(line, i, end - i);
            i = end;
            continue;
        }
        // The rest of an unquoted token is copied up to the next blank without looking for comment
        // marks, so a//b stays whole.
        while (i < n && !IsBlank(line[i]))
            out += line[i++];
    }
    return out;
}

// Works on the stream's buffer directly. A last line without a line end still counts, an empty
// line returns true with empty text, and false means that no character was left at all.
bool LayoutReader::NextLine(std::istream& in, std::string& line, bool& tooLong)
{
    line.clear();
    tooLong = false;
    std::streambuf* buffer = in.rdbuf();
    if (!buffer)
        return false;
    using Traits = std::streambuf::traits_type;
    auto c = buffer->sbumpc();
    if (c == Traits::eof())
        return false;
    for (;;) {
        if (c == Traits::eof() || c == '\n')
            break;
        // LF, CR and CR LF each end one line. The character after a CR is only peeked at, so a
        // lone CR does not swallow the start of the next line.
        if (c == '\r') {
            if (buffer->sgetc() == '\n')
                buffer->sbumpc();
            break;
        }
        // Characters beyond the limit are still consumed up to the line end, so the next call
        // would start on a fresh line.
        if (line.size() < static_cast<size_t>(VUIManager::kMaxLayoutLineLength))
            line += Traits::to_char_type(c);
        else
            tooLong = true;
        c = buffer->sbumpc();
    }
    return true;
}

bool LayoutReader::Read()
{
    if (!PathName(mPath).Exists() || !FileExistsResolved(mPath)) {
        gLogStream << "LoadLayout: cannot find " << mPath << "\n";
        gLogStream.Flush();
        return false;
    }
    // Binary mode leaves the line ends as stored, for NextLine to sort out; text mode on Windows
    // would also take a Ctrl-Z byte as the end of the file.
    std::ifstream in(ResolvePath(static_cast<const char*>(mPath)), std::ios::in | std::ios::binary);
    if (!in.is_open()) {
        gLogStream << "LoadLayout: cannot open " << mPath << "\n";
        gLogStream.Flush();
        return false;
    }
    return ReadFrom(in);
}

bool LayoutReader::ReadFrom(std::istream& in)
{
    // A component left here from elsewhere would be taken for an open parent, and Discard would
    // delete it on failure.
    mManager.mCurrent = nullptr;
    std::string line;
    bool tooLong = false;
    LineResult result = LineResult::kNext;
    try {
        // The line count is tested before NextLine, so nothing is read past the limit. Once a root
        // is made the loop ends, and later lines are not looked at.
        while (result == LineResult::kNext && mLineNumber < VUIManager::kMaxLayoutLines &&
               NextLine(in, line, tooLong)) {
            ++mLineNumber;
            // Tested before comments are stripped, so an overlong comment fails the load too.
            if (tooLong) {
                result = Fail("line longer than 511 characters");
                break;
            }
            result = HandleLine(StripComments(line));
        }
        if (result == LineResult::kNext) {
            if (mLineNumber >= VUIManager::kMaxLayoutLines)
                result = Fail("no root within the first 15000 lines");
            else
                result = Fail("the file ends before its outermost block is closed");
        }
    } catch (const Parser::ReadException&) {
        // A component whose ParseLine or ParseKeyword threw is still mCurrent, so Discard reaches
        // it.
        result = Fail("an argument is missing");
    } catch (const std::exception& error) {
        result = Fail("reading stopped:", error.what());
    }
    return result == LineResult::kRootMade;
}

// The first token alone decides what a line is. A '}' therefore closes a block only at the start
// of its line: in "{ }" the whole line is skipped and the block stays open.
LayoutReader::LineResult LayoutReader::HandleLine(const std::string& text)
{
    LayoutLine line(text.c_str());
    if (!line.Next())
        return LineResult::kNext;
    const char* token = line.Token();
    const char first = token[0];
    if (first == '/' || first == '{' || first == '@' || first == '[')
        return LineResult::kNext;
    if (first == '}')
        return CloseBlock();
    VComponent* current = mManager.mCurrent;
    if (first == '.') {
        // With mCurrent null between children, a component's keyword lines have to come before its
        // first child.
        if (!current)
            return Fail("keyword line outside a component:", token);
        // The slot is remembered in mLastGroup, so later .get_radio_group lines in other
        // components share it until another group is added.
        if (LayoutLine::EndsWith(token, ".add_radio_group")) {
            const int slot = mManager.AppendRole(current);
            mManager.mLastGroup = slot;
            current->mRoleIndex = slot;
            return LineResult::kNext;
        }
        if (LayoutLine::EndsWith(token, ".get_radio_group")) {
            current->mRoleIndex = mManager.mLastGroup;
            return LineResult::kNext;
        }
        if (LayoutLine::EndsWith(token, ".radio_buttons"))
            return LineResult::kNext;
        if (!current->ParseKeyword(String(text.c_str()), -1, -1))
            return Fail("keyword not accepted:", token);
        return LineResult::kNext;
    }
    if (std::string(token) == "Stringtable") {
        if (line.Next()) {
            const String file = PlainFileName(line.TokenString());
            // Tested after the folders are cut off, since "x/.." also shrinks to "..", which names
            // a folder and not a file.
            if (file.Length() == 0 || file == "." || file == "..")
                return Fail("bad string table name:", line.Token());
            mManager.mStringTable.Load(mManager.mResourceFolder + file);
        }
        return LineResult::kNext;
    }
    // A creation line: type name, then the component's own line.
    const String typeName(token);
    const String rest = line.Rest();
    // A creation line inside an open block makes that block's component a parent. If mCurrent is
    // null, the parent is already at the front of mParents, or there is none yet.
    if (current) {
        if (mParents.mCount >= kMaxDepth)
            return Fail("blocks nested deeper than 256 levels");
        mParents.PushFront(current);
    }
    // The old component now sits in mParents. Left in mCurrent as well, it would be deleted twice
    // by Discard if the type is unknown.
    mManager.mCurrent = nullptr;
    VComponent* created = mManager.CreateComponent(typeName);
    if (!created)
        return Fail("unknown component type:", token);
    // Stored before any parsing, so a refusal or an exception below still leaves it where Discard
    // finds it.
    mManager.mCurrent = created;
    created->SetDefaultAttributes();
    if (!created->ParseLine(rest))
        return Fail("creation line not accepted:", token);
    return LineResult::kNext;
}

// With mCurrent set, the block had no children; otherwise the front of mParents is closing. For a
// window holding one button, the first '}' adds the button to the window and clears mCurrent, and
// the second pops the window and makes it the root.
LayoutReader::LineResult LayoutReader::CloseBlock()
{
    VComponent* current = mManager.mCurrent;
    if (current) {
        if (mParents.mCount == 0) {
            // A top-level block without children closes right after its
            // keywords: an empty container becomes the root.
            if (current->GetKind() == 0)
                return Fail("a top-level component is not a container:", current->mName);
            mManager.mCurrent = nullptr;
            return MakeRoot(current);
        }
        current->FinishLoad();
        VComponent* parent = mParents.mHead->mValue;
        // A negative result means the parent refused. The child is then still mCurrent and is
        // deleted separately; after success mCurrent is cleared, because the child now belongs to
        // the parent's subtree.
        if (parent->AddChild(current) < 0)
            return Fail("component cannot hold children:", parent->mName);
        mManager.mCurrent = nullptr;
        return LineResult::kNext;
    }
    if (mParents.mCount == 0)
        return Fail("'}' without an open block");
    VComponent* closed = mParents.mHead->mValue;
    mParents.PopFront();
    if (mParents.mCount == 0) {
        if (closed->GetKind() == 0) {
            // Keep it where Discard finds it.
            mParents.PushFront(closed);
            return Fail("a top-level component is not a container:", closed->mName);
        }
        return MakeRoot(closed);
    }
    // The closed container was taken off the stack: it must not be lost if
    // its parent refuses it.
    mManager.mCurrent = closed;
    closed->FinishLoad();
    VComponent* parent = mParents.mHead->mValue;
    if (parent->AddChild(closed) < 0)
        return Fail("component cannot hold children:", parent->mName);
    mManager.mCurrent = nullptr;
    return LineResult::kNext;
}

LayoutReader::LineResult LayoutReader::MakeRoot(VComponent* root)
{
    // Both places Discard deletes from are emptied before the tree is handed over, so the new root
    // is no longer this reader's to delete.
    mParents.RemoveAll();
    mManager.mCurrent = nullptr;
    if (mManager.mRoot != root)
        mManager.RetireRoot(mManager.mRoot);
    mManager.mRoot = root;
    mManager.RegisterRootRoles(root, mRolesBefore);
    mManager.ActivateRoot();
    return LineResult::kRootMade;
}

// The detail may point into the name of a component that Discard is about to delete, so the log is
// written first.
LayoutReader::LineResult LayoutReader::Fail(const char* reason, const char* detail)
{
    gLogStream << "LoadLayout: " << mPath << " line " << mLineNumber << ": " << reason;
    if (detail)
        gLogStream << " " << detail;
    gLogStream << "\n";
    gLogStream.Flush();
    Discard();
    return LineResult::kFailed;
}

void LayoutReader::Discard()
{
    // Every open component is the root of its own subtree: children join
    // their parent only when their block closes.
    VComponent* current = mManager.mCurrent;
    // Pointers are cleared or popped before each delete, so neither the manager nor the list holds
    // a freed component while its destructor runs.
    mManager.mCurrent = nullptr;
    delete current;
    while (mParents.mCount > 0) {
        VComponent* open = mParents.mHead->mValue;
        mParents.PopFront();
        delete open;
    }
    // With 5 slots at construction and 7 now, the range passed is 5 to 7, which leaves the older
    // slots alone.
    mManager.DropRoles(mRolesBefore, mManager.mRoles.mCount);
    mManager.mLastGroup = mLastGroupBefore;
}
