/*
 * Fills the fixed array of commander profiles from a token list and one small text file per
 * commander, and tells which commanders a given progress unlocks. Load drives the work: for each
 * commander it resets the profile, calls ReadProfile for the texts and then reads the rest of the
 * list entry. Running out of tokens travels as Parser::ReadException up to Load, which ends the
 * list there. After a load, mCount tells how many profiles are complete.
 */
#include "game/CommanderList.h"

#include <fstream>

#include "core/LogStream.h"
#include "core/Parser.h"
#include "game/ScenarioFileName.h"

namespace {

// Progress + 1 a commander needs before the force configuration offers it.
constexpr int kFirstThresholds[CommanderList::kMaxCommanders] = {0, 12, 12, 8, 1, 1, 8, 8, 1, 1, 12,
                                                                 8, 1,  1,  12, 12, 4, 4, 12, 6, 6, 0};
constexpr int kSecondThresholds[CommanderList::kMaxCommanders] = {0, 10, 10, 5, 1, 1, 5, 5, 1, 1, 10,
                                                                  5, 1,  1,  10, 10, 3, 3, 10, 7, 7, 0};

// Turns a missing token into the exception that Load catches, so a list that stops among the
// ratings ends like any other short one.
float ReadFloat(Parser& parser)
{
    if (!parser.GetToken())
        throw Parser::ReadException();
    return static_cast<float>(Parser::ToDouble(parser.mToken));
}

} // namespace

void CommanderProfile::Reset()
{
    *this = CommanderProfile();
}

CommanderList::CommanderList() : mCount(0) {}

CommanderList::~CommanderList() = default;

String CommanderList::ListFilePath(int side)
{
    return TextFilePath(side == 1 ? "\\USCommanders.txt" : "\\ChineseCommanders.txt");
}

bool CommanderList::Load(const PathName& listFile)
{
    std::ifstream file;
    if (!OpenDataFile(listFile, file)) {
        gLogStream << "CommanderList: cannot open " << listFile << "\n";
        gLogStream.Flush();
        return false;
    }
    // Set only once the file is open, so after a failed attempt mFile still names the previous
    // list.
    mFile = listFile;
    return Load(file);
}

bool CommanderList::Load(std::istream& list)
{
    mCount = 0;
    Parser parser(list);
    try {
        // The loop header does not bound i; the return at kMaxCommanders below keeps it within the
        // array.
        for (int i = 0; !parser.mAtEnd; ++i) {
            CommanderProfile& profile = mProfiles[i];
            // Clears what an earlier load left, mLost included. It also sets mIndex to -1, so the
            // index has to be assigned afterwards.
            profile.Reset();
            profile.mIndex = i;
            String baseName;
            parser.ReadString(baseName);
            ReadProfile(baseName, profile);
            String branch;
            parser.ReadString(profile.mText2);
            parser.ReadString(branch);
            profile.mBranch = BranchFromName(branch);
            profile.mRating1 = ReadFloat(parser);
            profile.mRating2 = ReadFloat(parser);
            profile.mRating3 = ReadFloat(parser);
            parser.ReadBool(profile.mFlag);
            // Counted only after the seventh token. A list of 5 commanders therefore ends with
            // false and mCount 5, and callers must look at the count to tell that from a failure.
            mCount = i + 1;
            if (mCount == kMaxCommanders)
                return true;
        }
    } catch (const Parser::ReadException&) {
        // A short list ends here too: the attempt after the last commander
        // meets the end of the file.
    }
    return false;
}

void CommanderList::ReadProfile(const String& baseName, CommanderProfile& profile)
{
    const String name = DataFileName(baseName);
    if (name.Length() == 0)
        return;
    const String path = LanguageFilePath(String("\\Commanders\\") + name + ".txt");
    std::ifstream file;
    if (!OpenDataFile(path, file))
        return;
    Parser parser(file);
    try {
        parser.ReadString(profile.mText1);
        parser.ReadString(profile.mText3);
    } catch (const Parser::ReadException&) {
        gLogStream << "CommanderList: the profile " << path << " ends early\n";
        gLogStream.Flush();
        // Passed on so that Load stops: a profile file that ends early ends the whole list, while
        // one that is missing does not.
        throw;
    }
}

const CommanderProfile& CommanderList::GetProfile(int i) const
{
    return mProfiles[i >= 0 && i < kMaxCommanders ? i : 0];
}

CommanderProfile& CommanderList::GetProfile(int i)
{
    return mProfiles[i >= 0 && i < kMaxCommanders ? i : 0];
}

bool CommanderList::IsCommanderAvailable(int i, int progress, bool useFirstTable) const
{
    if (i < 0 || i >= kMaxCommanders)
        return false;
    // Commander 3 has the thresholds 8 and 5, so progress 7 is enough in the first table and
    // progress 4 in the second.
    const int threshold = useFirstTable ? kFirstThresholds[i] : kSecondThresholds[i];
    // In 64 bits: progress + 1 must not overflow.
    return static_cast<int64_t>(progress) + 1 >= threshold;
}

int32_t CommanderList::BranchFromName(const char* name)
{
    // A null name becomes the empty string and so ends as kBranchOther.
    String lower(name != nullptr ? name : "");
    lower.ToLower();
    if (lower == "recon")
        return kBranchRecon;
    if (lower == "armor")
        return kBranchArmor;
    if (lower == "aircav")
        return kBranchAirCav;
    if (lower == "engineer")
        return kBranchEngineer;
    return kBranchOther;
}
