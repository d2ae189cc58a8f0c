// An ini-style text file held as its lines, so that a change rewrites
// exactly the lines it touches and keeps every other byte: "[section]"
// lines, "key=value" lines, and whatever else the file holds (comments,
// garbage), which is kept and never matched.
//
// Names are compared with the blanks around them removed and letters A-Z
// without case; the first of duplicate sections and keys counts. Lines may
// end in LF, CR LF or a lone CR; the file is written back with the line end
// of its first line (LF for a new file).
#pragma once

#include <string>
#include <string_view>
#include <vector>

class ProfileDocument
{
public:
    // The largest file that is read; a larger one counts as unreadable.
    static constexpr size_t kMaxFileBytes = size_t(1) << 20;

    enum class LoadResult
    {
        kLoaded,
        kMissing,    // no such file: an empty document
        kUnreadable, // cannot be read, is not a file, or is too large
    };

    LoadResult Load(const std::string& path);
    void Parse(std::string_view text);

    // Writes through a temporary file in the same folder, flushed to disk and
    // renamed over the old one (ReplaceFileContents). A new file, and every
    // file when ownerOnly is set, gets mode 0600; an existing one keeps its
    // mode. A link is followed to the file it names. errno tells why when
    // false.
    bool Save(const std::string& path, bool ownerOnly) const;
    std::string Text() const;

    // The value of the key, blanks around it removed (nothing else).
    bool FindValue(std::string_view section, std::string_view key, std::string* value) const;
    bool HasSection(std::string_view section) const;
    // True when a section's name starts with the prefix (compared as names).
    bool HasSectionWithPrefix(std::string_view prefix) const;
    std::vector<std::string> SectionNames() const;
    std::vector<std::string> KeyNames(std::string_view section) const;

    // Replaces the value of the key's first line (keeping the key's own
    // spelling) or adds "key=value" after the last key of the section,
    // adding "[section]" at the end when missing.
    void SetValue(std::string_view section, std::string_view key, std::string_view value);
    void AddSection(std::string_view section);
    bool RemoveKey(std::string_view section, std::string_view key);
    bool RemoveSection(std::string_view section);

    static bool NamesEqual(std::string_view a, std::string_view b);
    static std::string_view Trim(std::string_view text);

private:
    // The name of a "[name]" line, or false for other lines.
    static bool SectionLine(std::string_view line, std::string_view* name);
    // The key and value of a "key=value" line, or false for other lines.
    static bool KeyLine(std::string_view line, std::string_view* key, std::string_view* value);
    // Index of the section's header line, or -1.
    long FindSection(std::string_view section) const;
    // One past the section's last line (the next header or the end).
    size_t SectionEnd(size_t header) const;
    long FindKey(size_t header, std::string_view key) const;

    std::vector<std::string> mLines;
    std::string mLineEnd = "\n";
    bool mFinalLineEnd = true;
};
