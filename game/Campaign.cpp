/*
 * Keeps a player's progress through one side's scenarios and moves it between memory and a small
 * text file. The constructor settles the save folder once; while mSaveFolder is empty,
 * GetStatusPath returns an empty path, which saving and reading both treat as failure. Saving
 * writes the numbers in the order in which ParseCampaignStatus assigns them by position, so the
 * two must change together. The scenario list comes from a separate data file and is read
 * independently of the status.
 */
#include "game/Campaign.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "app/GameApp.h"
#include "core/LogStream.h"
#include "core/PathManager.h"
#include "game/ScenarioFileName.h"
#include "platform/win32/ErrorText.h"
#include "platform/win32/FileSystem.h"

namespace {

// The leading backslash joins it to mSaveFolder, which ends in the campaign's name and so has no
// separator of its own.
constexpr const char* kStatusFileName = "\\campaign.svc";
constexpr const char* kDefaultSaveFolder = ".\\save\\";
// A status file holds 25 short lines; more than this is not one.
constexpr long kMaxStatusBytes = 4096;
// Why nothing is saved for a campaign whose name was refused.
constexpr const char* kNoSaveFolderText = "The campaign has no save folder.";

// The constructor appends the campaign name directly to this, so a configured folder must bring
// its own trailing backslash, as the default does.
String SaveRoot()
{
    const PathManager* paths = gGameApp != nullptr ? gGameApp->mPathManager : nullptr;
    if (paths != nullptr && paths->mSaveFolder.Length() > 0)
        return paths->mSaveFolder;
    return String(kDefaultSaveFolder);
}

// The name as a log can show it: bytes below 0x20 as "\xNN".
std::string Printable(const char* name)
{
    std::string text;
    for (const char* p = name != nullptr ? name : ""; *p != '\0'; ++p) {
        // The cast matters where char is signed: bytes from 0x80 up would otherwise be negative
        // and count as control characters. A tab comes out as the four characters \x09.
        if (static_cast<unsigned char>(*p) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned>(static_cast<unsigned char>(*p)));
            text += escaped;
        } else {
            text += *p;
        }
    }
    return text;
}

// Creates the folder unless something of that name exists.
void MakeFolder(const String& folder)
{
    // An existing folder is the normal case from the second run on, so that error is not logged.
    if (!CreateDirectoryA(folder, nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
        gLogStream << "Campaign: cannot create the folder " << folder << "\n";
        gLogStream.Flush();
    }
}

// The next decimal number of the text at p (blanks skipped, an optional
// sign); false at the end, at anything else, or when it does not fit.
bool NextNumber(const char*& p, const char* end, int32_t& value)
{
    while (p < end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\v' || *p == '\f'))
        ++p;
    bool negative = false;
    if (p < end && (*p == '-' || *p == '+'))
        negative = *p++ == '-';
    if (p >= end || *p < '0' || *p > '9')
        return false;
    // 64 bits wide, so that one digit more than an int32_t can hold does not overflow before the
    // test in the loop.
    int64_t number = 0;
    for (; p < end && *p >= '0' && *p <= '9'; ++p) {
        number = number * 10 + (*p - '0');
        // Lets 2147483648 through because it is valid after a minus sign; the test below the loop
        // refuses it without one.
        if (number > int64_t{INT32_MAX} + 1)
            return false;
    }
    number = negative ? -number : number;
    if (number > INT32_MAX)
        return false;
    value = static_cast<int32_t>(number);
    return true;
}

} // namespace

Campaign::Campaign(const String& name)
    : mSide(0), mCurrent(0), mReplayFlag(1), mScenarioCount(0), mName(name)
{
    // Zero would be read as a loss in scenario 0, so the entries need an explicit "never" value.
    for (int32_t& lost : mCommanderLost)
        lost = kNeverLost;
    if (!IsUsableName(name)) {
        gLogStream << "Campaign: the name \"" << Printable(name) << "\" cannot be a folder; the campaign is not saved\n";
        gLogStream.Flush();
        return;
    }
    const String root = SaveRoot();
    // The root comes first because CreateDirectoryA creates only the last folder of a path.
    MakeFolder(root);
    mSaveFolder = root + name;
    MakeFolder(mSaveFolder);
}

Campaign::~Campaign() = default;

bool Campaign::IsUsableName(const char* name)
{
    // "." would put the status file into the save folder itself and ".." into its parent.
    if (name == nullptr || *name == '\0' || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
        return false;
    for (const char* p = name; *p != '\0'; ++p) {
        if (*p == '/' || *p == '\\' || *p == ':' || static_cast<unsigned char>(*p) < 0x20)
            return false;
    }
    return true;
}

String Campaign::GetSaveRoot()
{
    return SaveRoot();
}

String Campaign::GetStatusPath() const
{
    if (mSaveFolder.Length() == 0)
        return String("");
    return mSaveFolder + kStatusFileName;
}

void Campaign::ReadScenarioList(int side)
{
    // For another side the function returns before anything is cleared, so a list read earlier
    // stays.
    const char* file = side == 1 ? "us.mis" : side == 2 ? "china.mis" : nullptr;
    if (file == nullptr)
        return;
    const String path = ScenarioFilePath(file);
    std::ifstream list;
    if (!OpenDataFile(path, list)) {
        mScenarios.clear();
        gLogStream << "Error loading " << path << " in Campaign::ReadScenarioList.\n";
        gLogStream.Flush();
        return;
    }
    ReadScenarioList(list);
}

void Campaign::ReadScenarioList(std::istream& list)
{
    // Cleared before the header is checked, so a list without the keyword leaves no scenarios and
    // a count of 0.
    mScenarios.clear();
    std::string keyword;
    int count = 0;
    mScenarioCount = 0;
    if (!(list >> keyword) || keyword != "NumberScenarios" || !(list >> count))
        return;
    if (count < 0) {
        gLogStream << "Campaign::ReadScenarioList: scenario count " << count << " is negative\n";
        gLogStream.Flush();
        return;
    }
    // The count in the file is only an upper limit. With 5 named and 3 complete entries, the
    // fourth Read fails, mScenarioCount becomes 3 and the difference is logged.
    for (int i = 0; i < count; ++i) {
        Scenario scenario;
        if (!scenario.Read(list))
            break;
        mScenarios.push_back(scenario);
    }
    // The campaign ends after the last entry there is.
    mScenarioCount = static_cast<int32_t>(mScenarios.size());
    if (mScenarioCount != count) {
        gLogStream << "Campaign::ReadScenarioList: " << count << " scenarios named but " << mScenarioCount
                   << " read\n";
        gLogStream.Flush();
    }
}

bool Campaign::SaveCampaignStatus(std::string* failure)
{
    const String path = GetStatusPath();
    std::string text;
    // The longest value, -2147483648, takes 11 characters; with the newline and the terminator
    // that makes 13.
    char line[16];
    const int32_t head[3] = {mSide, mCurrent, mReplayFlag};
    for (int32_t value : head) {
        std::snprintf(line, sizeof line, "%d\n", value);
        text += line;
    }
    for (int32_t value : mCommanderLost) {
        std::snprintf(line, sizeof line, "%d\n", value);
        text += line;
    }
    if (path.Length() == 0 || !ReplaceFileResolved(path, text.data(), text.size())) {
        // The error code is fetched before the log is written, since further system calls could
        // replace it.
        const std::string reason =
            path.Length() == 0 ? std::string(kNoSaveFolderText) : SystemErrorText(GetLastError());
        gLogStream << "ERROR saving file " << path << " in Campaign::SaveCampaignStatus! " << reason << "\n";
        gLogStream.Flush();
        if (failure != nullptr)
            *failure = reason;
        return false;
    }
    return true;
}

bool Campaign::ReadCampaignStatus()
{
    const String path = GetStatusPath();
    FILE* file = path.Length() > 0 && FileExistsResolved(path) ? OpenFileResolved(path, "rb") : nullptr;
    if (file == nullptr) {
        gLogStream << "ERROR loading file " << path << " in Campaign::ReadCampaignStatus!\n";
        gLogStream.Flush();
        return false;
    }
    char bytes[kMaxStatusBytes];
    // Reads at most kMaxStatusBytes and adds no terminator, which is why the parser gets the size
    // as well.
    const size_t size = std::fread(bytes, 1, sizeof bytes, file);
    std::fclose(file);

    // The result of the read is true even if the text holds fewer numbers than expected; the
    // parser reports nothing back.
    ParseCampaignStatus(bytes, size);
    return true;
}

void Campaign::ParseCampaignStatus(const char* text, size_t size)
{
    // A missing or bad number ends the reading; the members after it stay.
    int32_t values[kStatusValues];
    int count = 0;
    const char* p = text;
    while (count < kStatusValues && NextNumber(p, text + size, values[count]))
        ++count;
    // All numbers are collected before any is assigned, so a refused current scenario also
    // discards the replay flag and the commander entries. Only the side is then taken over.
    if (count > 1 && values[1] > kLastScenarioIndex) {
        gLogStream << "Campaign: the status file's current scenario " << values[1] << " is out of range\n";
        gLogStream.Flush();
        count = 1;
    }
    // Value 3 goes to mCommanderLost[0] and value 24 to mCommanderLost[21].
    for (int i = 0; i < count; ++i) {
        if (i == 0)
            mSide = values[i];
        else if (i == 1)
            mCurrent = values[i];
        else if (i == 2)
            mReplayFlag = values[i];
        else
            mCommanderLost[i - 3] = values[i];
    }
}

bool Campaign::AdvanceScenario(std::string* failure)
{
    // Stopping here keeps the number within what ParseCampaignStatus accepts when the file is read
    // back.
    if (mCurrent < kLastScenarioIndex)
        mCurrent += 1;
    mReplayFlag = 0;
    return SaveCampaignStatus(failure);
}

int Campaign::GetCompletedCount() const
{
    // With mCurrent at 4 this gives 4, or 3 while the replay flag is set. INT32_MIN can come from
    // a status file, and subtracting 1 from it would overflow.
    return mReplayFlag != 0 && mCurrent > INT32_MIN ? mCurrent - 1 : mCurrent;
}

Scenario Campaign::GetScenario(int i) const
{
    if (i < 0)
        i = 0;
    // With an empty list this also catches index 0, including one that was raised from a negative
    // value.
    if (i >= static_cast<int>(mScenarios.size()))
        return Scenario();
    return mScenarios[static_cast<size_t>(i)];
}
