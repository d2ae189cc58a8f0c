// Campaign names and the campaign folders below the save folder. A campaign
// name becomes one folder name, so everything here keeps the paths built from
// it inside the save folder: a name is a single plain component, links are
// never followed, and a deletion removes only the files the game wrote.
#pragma once

#include <cstddef>
#include <vector>

#include "core/String.h"

namespace campaignname {

// Longest name accepted, in bytes (the file system's limit for one name).
inline constexpr size_t kMaxNameLength = 255;
// Entries of the save folder looked at when listing campaigns.
inline constexpr int kMaxListedEntries = 99;
// The status file every campaign folder holds.
inline constexpr const char* kStatusFile = "campaign.svc";

// True when the typed character that ends the field may stay there. The
// characters \ / : * ? " < > | and control bytes never stay. With language
// option 0 only letters, digits, bytes 128 to 254 and a blank in a field that
// already holds a letter or a digit stay; any other language keeps the rest.
bool KeepsLastChar(const String& field, int language);

// True when the name can be a campaign folder of its own: not empty, not
// longer than kMaxNameLength, no character KeepsLastChar always removes, no
// control byte, not made of dots only, and no blank or dot at either end.
bool IsSafeName(const char* name);

// The campaign's folder: the save folder (ending in '\') followed by the
// name; empty for a name IsSafeName refuses.
String FolderPath(const String& saveFolder, const char* name);

// True when the path names a symbolic link (never followed here).
bool IsLink(const String& path);

// The names of the campaigns in the save folder, sorted: of its first 99
// entries in name order, the real folders (no links) whose names are safe and
// that hold a regular "campaign.svc" (no link, FIFO or folder of that name).
std::vector<String> ListCampaigns(const String& saveFolder);

// Removes "campaign.svc" of the campaign's folder; only when that worked, the
// listed saved games (plain names inside the folder; missing ones are
// skipped), the temporary files killed writes of these left, and then the
// folder itself, which stays when anything else is in it. A linked folder or a refused name removes nothing. False when the
// status file could not be removed.
bool RemoveCampaign(const String& saveFolder, const char* name, const std::vector<String>& savedGames);

} // namespace campaignname
