/*
 * Loads an ini-style file into a vector of lines, answers queries by scanning that vector, and
 * edits it in place until the text is joined again and written out. Load hands the file's bytes to
 * Parse, which fills the lines and the two line-end members that Text needs later. Nothing is
 * indexed or cached: lookups classify lines through SectionLine and KeyLine on every call, so an
 * edit shows in the next query at once. Edits stay in memory until Save is called.
 */
#include "platform/win32/ProfileDocument.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/win32/FileReplace.h"

namespace {

// Plain ASCII arithmetic, independent of the locale; bytes above 0x7F pass unchanged, so non-ASCII
// names must match byte for byte.
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

// Reads the whole file, failing for more than the limit.
bool ReadBounded(int fd, std::string* text)
{
    text->clear();
    char buffer[65536];
    for (;;) {
        // A read may return fewer bytes than asked for, so only a count of zero ends the loop, and
        // a read interrupted by a signal is tried again.
        const ssize_t count = read(fd, buffer, sizeof buffer);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (count == 0)
            return true;
        // Checked before appending, so the text never grows past the limit: exactly 1048576 bytes
        // pass, one more fails. Load has compared the size already, but the file may grow while it
        // is being read.
        if (text->size() + static_cast<size_t>(count) > ProfileDocument::kMaxFileBytes) {
            errno = EFBIG;
            return false;
        }
        text->append(buffer, static_cast<size_t>(count));
    }
}

} // namespace

// Returns a view into the caller's characters, not a copy, so the result must not outlive the
// string behind it. Text made only of blanks gives an empty view.
std::string_view ProfileDocument::Trim(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

bool ProfileDocument::NamesEqual(std::string_view a, std::string_view b)
{
    // Trimming comes before the length check, so " Video " equals "VIDEO".
    a = Trim(a);
    b = Trim(b);
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Upper(a[i]) != Upper(b[i]))
            return false;
    return true;
}

ProfileDocument::LoadResult ProfileDocument::Load(const std::string& path)
{
    // Reset first, so a missing or unreadable file leaves an empty document; only the result tells
    // the two apart, and a caller must look at it before saving.
    mLines.clear();
    mLineEnd = "\n";
    mFinalLineEnd = true;
    // O_NONBLOCK keeps the open from hanging on a FIFO that has no writer; the regular-file check
    // below then turns such a path away.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return errno == ENOENT || errno == ENOTDIR ? LoadResult::kMissing : LoadResult::kUnreadable;
    struct stat info;
    std::string text;
    bool ok = fstat(fd, &info) == 0;
    if (ok && !S_ISREG(info.st_mode)) {
        errno = EISDIR;
        ok = false;
    } else if (ok && static_cast<unsigned long long>(info.st_size) > kMaxFileBytes) {
        errno = EFBIG;
        ok = false;
    }
    ok = ok && ReadBounded(fd, &text);
    // close may change errno, so the reason is kept and put back for the caller.
    const int error = errno;
    close(fd);
    if (!ok) {
        errno = error;
        return LoadResult::kUnreadable;
    }
    Parse(text);
    return LoadResult::kLoaded;
}

void ProfileDocument::Parse(std::string_view text)
{
    mLines.clear();
    mLineEnd = "\n";
    mFinalLineEnd = true;
    // Only the first line end met sets mLineEnd. For "a\r\nb" the lines are "a" and "b", mLineEnd
    // is CR LF, and mFinalLineEnd becomes false because "b" has nothing after it.
    bool lineEndChosen = false;
    size_t start = 0;
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c != '\n' && c != '\r') {
            ++i;
            continue;
        }
        mLines.emplace_back(text.substr(start, i - start));
        size_t endLength = 1;
        // CR LF counts as one end; taken as two, it would add an empty line after each real one.
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            endLength = 2;
        if (!lineEndChosen) {
            mLineEnd = std::string(text.substr(i, endLength));
            lineEndChosen = true;
        }
        i += endLength;
        start = i;
    }
    // Text after the last line end is a line of its own. The flag remembers that it was not
    // closed, so that Text does not add an end the file never had.
    if (start < text.size()) {
        mLines.emplace_back(text.substr(start));
        mFinalLineEnd = false;
    }
}

std::string ProfileDocument::Text() const
{
    std::string text;
    for (size_t i = 0; i < mLines.size(); ++i) {
        text += mLines[i];
        if (i + 1 < mLines.size() || mFinalLineEnd)
            text += mLineEnd;
    }
    return text;
}

bool ProfileDocument::Save(const std::string& path, bool ownerOnly) const
{
    return ReplaceFileContents(path, Text(), ownerOnly);
}

bool ProfileDocument::SectionLine(std::string_view line, std::string_view* name)
{
    // Whatever follows the first ']' is ignored, so "[a] note" names section "a", and "[]" is a
    // header with an empty name. The returned name points into the line.
    const std::string_view trimmed = Trim(line);
    if (trimmed.empty() || trimmed.front() != '[')
        return false;
    const size_t close = trimmed.find(']');
    if (close == std::string_view::npos)
        return false;
    *name = Trim(trimmed.substr(1, close - 1));
    return true;
}

bool ProfileDocument::KeyLine(std::string_view line, std::string_view* key, std::string_view* value)
{
    std::string_view name;
    // The header test goes first, so "[x]=1" starts a section and is not a key.
    if (SectionLine(line, &name))
        return false;
    // Split at the first '=', so "a=b=c" gives key "a" and value "b=c". A line with nothing before
    // the '=' is no key line.
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos)
        return false;
    *key = Trim(line.substr(0, equals));
    *value = Trim(line.substr(equals + 1));
    return !key->empty();
}

long ProfileDocument::FindSection(std::string_view section) const
{
    for (size_t i = 0; i < mLines.size(); ++i) {
        std::string_view name;
        if (SectionLine(mLines[i], &name) && NamesEqual(name, section))
            return static_cast<long>(i);
    }
    return -1;
}

size_t ProfileDocument::SectionEnd(size_t header) const
{
    for (size_t i = header + 1; i < mLines.size(); ++i) {
        std::string_view name;
        if (SectionLine(mLines[i], &name))
            return i;
    }
    return mLines.size();
}

long ProfileDocument::FindKey(size_t header, std::string_view key) const
{
    // The search stops at the next header, so keys under a later section of the same name are not
    // found.
    const size_t end = SectionEnd(header);
    for (size_t i = header + 1; i < end; ++i) {
        std::string_view name;
        std::string_view value;
        if (KeyLine(mLines[i], &name, &value) && NamesEqual(name, key))
            return static_cast<long>(i);
    }
    return -1;
}

bool ProfileDocument::FindValue(std::string_view section, std::string_view key, std::string* value) const
{
    const long header = FindSection(section);
    if (header < 0)
        return false;
    const long line = FindKey(static_cast<size_t>(header), key);
    if (line < 0)
        return false;
    // The line is split again to get its value, which is copied out because the view would dangle
    // after the next edit. When nothing is found, the caller's string stays as it was.
    std::string_view name;
    std::string_view text;
    KeyLine(mLines[static_cast<size_t>(line)], &name, &text);
    value->assign(text);
    return true;
}

bool ProfileDocument::HasSection(std::string_view section) const
{
    return FindSection(section) >= 0;
}

bool ProfileDocument::HasSectionWithPrefix(std::string_view prefix) const
{
    // An empty prefix matches any section; "video\" matches "[Video\Mode]" but not "[Video]",
    // which is shorter.
    prefix = Trim(prefix);
    for (const std::string& line : mLines) {
        std::string_view name;
        if (SectionLine(line, &name) && name.size() >= prefix.size() &&
            NamesEqual(name.substr(0, prefix.size()), prefix))
            return true;
    }
    return false;
}

std::vector<std::string> ProfileDocument::SectionNames() const
{
    std::vector<std::string> names;
    for (const std::string& line : mLines) {
        std::string_view name;
        if (!SectionLine(line, &name))
            continue;
        // A linear search through the names gathered so far drops duplicates and keeps the
        // spelling met first.
        bool seen = false;
        for (const std::string& earlier : names)
            seen = seen || NamesEqual(earlier, name);
        if (!seen)
            names.emplace_back(name);
    }
    return names;
}

std::vector<std::string> ProfileDocument::KeyNames(std::string_view section) const
{
    std::vector<std::string> names;
    const long header = FindSection(section);
    if (header < 0)
        return names;
    const size_t end = SectionEnd(static_cast<size_t>(header));
    for (size_t i = static_cast<size_t>(header) + 1; i < end; ++i) {
        std::string_view name;
        std::string_view value;
        if (!KeyLine(mLines[i], &name, &value))
            continue;
        bool seen = false;
        for (const std::string& earlier : names)
            seen = seen || NamesEqual(earlier, name);
        if (!seen)
            names.emplace_back(name);
    }
    return names;
}

void ProfileDocument::AddSection(std::string_view section)
{
    // Adding a section that exists changes nothing. The name is written unchecked, so it must hold
    // no ']' or line end, or the header would read back under another name.
    if (FindSection(section) >= 0)
        return;
    mLines.push_back("[" + std::string(Trim(section)) + "]");
    mFinalLineEnd = true;
}

void ProfileDocument::SetValue(std::string_view section, std::string_view key, std::string_view value)
{
    // Makes sure the header exists, so that the FindSection result below is not -1 when cast to an
    // unsigned index.
    AddSection(section);
    const size_t header = static_cast<size_t>(FindSection(section));
    const long line = FindKey(header, key);
    if (line >= 0) {
        std::string& text = mLines[static_cast<size_t>(line)];
        const size_t equals = text.find('=');
        // The right side is built as a new string before the assignment, so the view into the old
        // text stays valid while it is read. Blanks around the old key and value are dropped.
        text = std::string(Trim(std::string_view(text).substr(0, equals))) + "=" + std::string(value);
        return;
    }
    // After the section's last key, so that blank lines and comments that
    // end the section stay below it.
    const size_t end = SectionEnd(header);
    // With the header at index 3, keys at 4 and 6 and a blank line at 7, insert ends as 7 and the
    // blank line moves to 8. A section without keys gets the line right below its header.
    size_t insert = header + 1;
    for (size_t i = header + 1; i < end; ++i) {
        std::string_view name;
        std::string_view text;
        if (KeyLine(mLines[i], &name, &text))
            insert = i + 1;
    }
    mLines.insert(mLines.begin() + static_cast<long>(insert), std::string(Trim(key)) + "=" + std::string(value));
    // The new line became the last one, so it is closed with a line end even if the file did not
    // end in one before.
    if (insert == mLines.size() - 1)
        mFinalLineEnd = true;
}

bool ProfileDocument::RemoveKey(std::string_view section, std::string_view key)
{
    const long header = FindSection(section);
    if (header < 0)
        return false;
    const long line = FindKey(static_cast<size_t>(header), key);
    if (line < 0)
        return false;
    // Only the first matching line goes; a duplicate further down in the section is then the one
    // that counts.
    mLines.erase(mLines.begin() + line);
    return true;
}

bool ProfileDocument::RemoveSection(std::string_view section)
{
    const long header = FindSection(section);
    if (header < 0)
        return false;
    // Comments and blank lines up to the next header belong to the section and are removed with
    // it.
    const size_t end = SectionEnd(static_cast<size_t>(header));
    mLines.erase(mLines.begin() + header, mLines.begin() + static_cast<long>(end));
    return true;
}
