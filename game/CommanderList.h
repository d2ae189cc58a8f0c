// The up to 22 commanders of a force, loaded when the force is created from
// the side's commander list in the text folder and one profile file per
// commander in the language's "Commanders" folder.
#pragma once

#include <cstdint>
#include <istream>

#include "core/PathName.h"
#include "core/String.h"
#include "game/CommanderProfile.h"

class CommanderList
{
public:
    static constexpr int kMaxCommanders = 22;

    CommanderList();
    virtual ~CommanderList();

    // Reads up to 22 commanders of seven tokens each (profile base name,
    // text 2, branch name, three ratings, flag) and each commander's
    // two-token profile file. Each attempt resets profile i first and gives
    // it the index i. False when the file is missing (profiles unchanged)
    // or when the list or a profile ends early: the commanders read so far
    // stay, the one being read keeps what it got, and mCount counts the
    // complete ones. True after 22 commanders.
    bool Load(const PathName& listFile);
    // The same over an open list.
    bool Load(std::istream& list);

    // Profile i for 0..21, otherwise profile 0.
    const CommanderProfile& GetProfile(int i) const;
    CommanderProfile& GetProfile(int i);

    // True when progress + 1 reaches commander i's threshold in the first
    // or the second table; false for an index outside 0..21.
    bool IsCommanderAvailable(int i, int progress, bool useFirstTable) const;

    // The branch of a name, matched lower-cased: "recon" 0, "armor" 1,
    // "aircav" 2, "engineer" 3, anything else 4.
    static int32_t BranchFromName(const char* name);

    // The list files in the text folder: side 1 the United States' list,
    // every other side the Chinese one.
    static String ListFilePath(int side);

    CommanderProfile mProfiles[kMaxCommanders];
    int32_t mCount;
    String mFile;

private:
    // Reads the profile file of the base name into text 1 and text 3.
    // Throws the tokenizer's read exception when it ends early; a missing
    // file (or a name with a drive or "..") leaves both texts empty.
    static void ReadProfile(const String& baseName, CommanderProfile& profile);
};
