// Replacing a file's contents so that a crash, a kill or a failed write at
// any moment leaves either the old or the new whole file on disk.
#pragma once

#include <string>
#include <string_view>

// Writes the bytes to a temporary file in the target's folder (".<name>",
// then ".brannoch-tmp-" and six letters or digits), locked while it is
// written, flushes it to the disk, renames it over the target and flushes
// the folder. Temporary files of the same target that no writer holds any
// more (left by a killed write) are removed first; only names with the mark
// are ever removed. The path is a real (already resolved) path; a link is
// followed to the file it names. A new file gets mode 0600; an existing one
// keeps its mode, or becomes 0600 when ownerOnly is set. Anything but a
// regular file in the way fails (EISDIR). On failure the temporary file is
// removed, the target is left as it was, and errno says why.
bool ReplaceFileContents(const std::string& path, std::string_view bytes, bool ownerOnly);

// Removes the temporary files of the path's replacements whose writer is gone
// (RemoveReplaceLeftovers("/a/b.ini") looks at "/a/.b.ini.brannoch-tmp-XXXXXX"
// only: regular files, not links, that no writer holds); returns how many
// were removed.
int RemoveReplaceLeftovers(const std::string& path);
