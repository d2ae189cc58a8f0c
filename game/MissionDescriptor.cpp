/*
 * Loads a mission's description from its fixed-size index file, compares it with the files on disk
 * and passes it between machines. Both ways of filling a descriptor clear it first and set mValid
 * last, so after a failure it is empty and invalid. The presence and date checks read the index
 * again into a temporary descriptor and leave the object itself alone. File names go through
 * PlainFileName when they are stored and are turned into paths only when a file is opened. Callers
 * number forces from 1, while the arrays start at 0.
 */
#include "game/MissionDescriptor.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/LogStream.h"
#include "game/RulesEngine.h"
#include "game/ScenarioFileName.h"
#include "net/CommBuffer.h"
#include "platform/win32/FileSystem.h"
#include "terrain/QVEFile.h"
#include "world/WorldAccess.h"

namespace {

// Offsets and sizes of the index file's fields.
constexpr int kMissionFileAt = 0;
// The fields lie back to back, so changing one size moves all that follow. The force records, for
// example, run from 656 to 656 + 4 * 48 = 848, and the team lists from 852 to 852 + 4 * 32 = 980.
constexpr int kFileNameSize = 256;
constexpr int kDateStampAt = 256;
constexpr int kTerrainFileAt = 260;
constexpr int kBriefingBitmapAt = 516;
constexpr int kStrategicBitmapAt = 548;
constexpr int kNameKeyAt = 580;
constexpr int kDescriptionKeyAt = 612;
constexpr int kKeySize = 32;
constexpr int kMapWidthAt = 644;
constexpr int kMapHeightAt = 648;
constexpr int kForceCountAt = 652;
constexpr int kForcesAt = 656;
constexpr int kForceRecordSize = 48;
constexpr int kTrailingValueAt = 848;
constexpr int kTeamListsAt = 852;
constexpr int kTeamListSize = 32;
constexpr int kTeamLists = 4;
constexpr int kPlayableFlagsAt = 980;

int32_t Int32At(const uint8_t* bytes, int at)
{
    // Puts the value together from its lowest byte up, so the result does not depend on the
    // machine's byte order or on alignment: 2C 01 00 00 gives 300. The bytes are widened to
    // unsigned first, which keeps the shift by 24 out of the sign bit of an int. The caller must
    // make sure that at + 3 is inside the buffer.
    const uint32_t value = static_cast<uint32_t>(bytes[at]) | (static_cast<uint32_t>(bytes[at + 1]) << 8) |
                           (static_cast<uint32_t>(bytes[at + 2]) << 16) | (static_cast<uint32_t>(bytes[at + 3]) << 24);
    return static_cast<int32_t>(value);
}

// A zero-padded text field; a name that fills its field without a zero byte
// is taken whole.
String TextAt(const uint8_t* bytes, int at, int size)
{
    const char* text = reinterpret_cast<const char*>(bytes + at);
    return String(std::string(text, strnlen(text, static_cast<size_t>(size))).c_str());
}

// The name without its extension (after the last '.').
String WithoutExtension(const String& name)
{
    // "Hill.Day.IDX" becomes "Hill.Day", and a name without a dot comes back whole. A String may
    // have no buffer, and strrchr must not be given null.
    const char* text = name;
    const char* dot = text != nullptr ? std::strrchr(text, '.') : nullptr;
    return dot != nullptr ? name.Left(static_cast<int>(dot - text)) : name;
}

// A bitmap field: its plain name with the extension "bmp"; empty means the
// mission file's base name with the suffix.
String BitmapName(const String& field, const String& missionFile, const char* suffix)
{
    const String plain = PlainFileName(field);
    // With the mission file "Ridge.qve" and the suffix "hires", an empty field gives
    // "Ridgehires.bmp". A field holding "sky.tga" gives "sky.bmp".
    if (field.Length() == 0)
        return WithoutExtension(missionFile) + suffix + ".bmp";
    return WithoutExtension(plain) + ".bmp";
}

// Gives every force number 1..forceCount of a comma-separated list the team.
void AssignTeam(const String& list, int team, int32_t forceCount, int32_t (&teams)[MissionDescriptor::kForceCount])
{
    // With forceCount 3, the list "1, 3,9" sets teams[0] and teams[2] and ignores the 9.
    const char* p = list;
    if (p == nullptr)
        return;
    while (*p != '\0') {
        while (*p == ' ')
            ++p;
        int number = 0;
        bool digits = false;
        for (; *p >= '0' && *p <= '9'; ++p) {
            digits = true;
            // Growth stops once the number is above the limit, so a long run of digits cannot
            // overflow: "12345" stays at 12 and is rejected below.
            if (number <= MissionDescriptor::kForceCount)
                number = number * 10 + (*p - '0');
        }
        if (digits && number >= 1 && number <= forceCount)
            teams[number - 1] = team;
        // Whatever follows the digits is skipped up to the comma, so "2x" counts as 2, while "x2"
        // names no force.
        while (*p != '\0' && *p != ',')
            ++p;
        if (*p == ',')
            ++p;
    }
}

bool CanOpen(const String& path)
{
    if (path.Length() == 0)
        return false;
    // The test really opens the file, so one that exists but cannot be read counts as absent.
    FILE* file = OpenFileResolved(path, "rb");
    if (file == nullptr)
        return false;
    std::fclose(file);
    return true;
}

// The terrain file, or its packed twin: the name lower-cased with "tgf" and
// "tgz" exchanged.
bool CanOpenTerrain(const String& name)
{
    if (CanOpen(TerrainFilePath(name)))
        return true;
    String twin = name;
    twin.ToLower();
    // Only the last letter is exchanged: "Hill.TGF" is tried again as "hill.tgz". Any other
    // extension has no twin.
    if (twin.EndsWith(".tgf"))
        twin = twin.Left(twin.Length() - 1) + "z";
    else if (twin.EndsWith(".tgz"))
        twin = twin.Left(twin.Length() - 1) + "f";
    else
        return false;
    return CanOpen(TerrainFilePath(twin));
}

String Lookup(const String& key)
{
    // Without world rules there is no string table to ask, so the key itself is returned.
    return WorldRules() != nullptr ? WorldRules()->LookupString(key) : key;
}

bool ReadText(CommBuffer& buffer, String& text)
{
    // The length is checked after the read, so the field may already hold the overlong text; Read
    // clears the whole descriptor when this fails.
    return buffer.ReadString(&text) && text.Length() <= MissionDescriptor::kMaxNetworkText;
}

bool ReadShortValue(CommBuffer& buffer, int32_t& value)
{
    // The signed 16-bit type keeps negative values when widened, so a force value of -1 arrives as
    // -1.
    int16_t v = 0;
    if (!buffer.ReadShort(&v))
        return false;
    value = v;
    return true;
}

} // namespace

MissionDescriptor::MissionDescriptor()
{
    Clear();
}

MissionDescriptor::~MissionDescriptor() = default;

void MissionDescriptor::Clear()
{
    mValid = false;
    mIndexFile = String();
    mMissionFile = String();
    mDateStamp = 0;
    mTerrainFile = String();
    mBriefingBitmap = String();
    mStrategicBitmap = String();
    mPlayableFlagsGiven = false;
    mNameKey = String();
    mDescriptionKey = String();
    mMapWidth = 0;
    mMapHeight = 0;
    mForceCount = 0;
    // Resets every slot of the arrays, not just the mForceCount in use, so nothing of a larger
    // earlier mission remains.
    for (int i = 0; i < kForceCount; ++i) {
        mForceNameKey[i] = String();
        mForceSide[i] = 0;
        mForceValue[i] = -1;
        // The team lists hand out 0 to 3, so 4 marks a force that no list names.
        mForceTeam[i] = 4;
        mForceFlagA[i] = false;
        mForcePlayable[i] = false;
    }
    mTrailingValue = 0;
}

bool MissionDescriptor::ReadFromFile(const char* name)
{
    // The name must not point into this descriptor's own strings, because they are reset here
    // before it is used. From here to the force count check nothing is stored, so each early
    // return leaves the descriptor empty.
    Clear();
    const String plain = PlainFileName(name);
    if (plain.Length() == 0) {
        gLogStream << "MissionDescriptor: no index file name\n";
        gLogStream.Flush();
        return false;
    }
    // Whatever extension was given is replaced, so "Ridge.qve" leads to "Ridge.IDX" as well.
    const String indexFile = WithoutExtension(plain) + ".IDX";
    const String path = ScenarioFilePath(indexFile);
    FILE* file = OpenFileResolved(path, "rb");
    if (file == nullptr) {
        gLogStream << "MissionDescriptor: cannot open " << path << "\n";
        gLogStream.Flush();
        return false;
    }
    uint8_t bytes[kIndexFileSize];
    const size_t got = std::fread(bytes, 1, sizeof bytes, file);
    std::fclose(file);
    // The fields are read at fixed offsets, so a short file is refused as a whole. Extra bytes at
    // the end of a longer one are not looked at.
    if (got != sizeof bytes) {
        gLogStream << "MissionDescriptor: " << path << " is short (" << static_cast<int>(got) << " of "
                   << kIndexFileSize << " bytes)\n";
        gLogStream.Flush();
        return false;
    }
    const int32_t forceCount = Int32At(bytes, kForceCountAt);
    // AssignTeam uses this count as its upper limit when it indexes the team array, so it has to
    // be within the array size before it is stored.
    if (forceCount < 0 || forceCount > kForceCount) {
        gLogStream << "MissionDescriptor: " << path << " has " << forceCount << " forces\n";
        gLogStream.Flush();
        return false;
    }

    mIndexFile = indexFile;
    // Must be set before the two bitmap names below, which fall back on it when their fields are
    // empty.
    mMissionFile = PlainFileName(TextAt(bytes, kMissionFileAt, kFileNameSize));
    mDateStamp = Int32At(bytes, kDateStampAt);
    mTerrainFile = PlainFileName(TextAt(bytes, kTerrainFileAt, kFileNameSize));
    mBriefingBitmap = BitmapName(TextAt(bytes, kBriefingBitmapAt, kKeySize), mMissionFile, "hires");
    mStrategicBitmap = BitmapName(TextAt(bytes, kStrategicBitmapAt, kKeySize), mMissionFile, "strat");
    mNameKey = TextAt(bytes, kNameKeyAt, kKeySize);
    mDescriptionKey = TextAt(bytes, kDescriptionKeyAt, kKeySize);
    mMapWidth = Int32At(bytes, kMapWidthAt);
    mMapHeight = Int32At(bytes, kMapHeightAt);
    mForceCount = forceCount;
    // All four records are stored whatever the count.
    for (int i = 0; i < kForceCount; ++i) {
        // The third record (i = 2) starts at 656 + 2 * 48 = 752, with its side at 784, its value
        // at 788 and its two flags at 792 and 796.
        const int at = kForcesAt + i * kForceRecordSize;
        mForceNameKey[i] = TextAt(bytes, at, kKeySize);
        mForceSide[i] = Int32At(bytes, at + 32);
        mForceValue[i] = Int32At(bytes, at + 36);
        mForceFlagA[i] = Int32At(bytes, at + 40) != 0;
        mForcePlayable[i] = Int32At(bytes, at + 44) != 0;
    }
    mTrailingValue = Int32At(bytes, kTrailingValueAt);
    // The position of a list is its team number. A force named in two lists ends up in the later
    // one, and a force in none keeps the 4 set by Clear.
    for (int team = 0; team < kTeamLists; ++team)
        AssignTeam(TextAt(bytes, kTeamListsAt + team * kTeamListSize, kTeamListSize), team, mForceCount, mForceTeam);
    mPlayableFlagsGiven = Int32At(bytes, kPlayableFlagsAt) != 0;
    mValid = true;
    return true;
}

bool MissionDescriptor::AreFilesPresent() const
{
    if (!mValid)
        return false;
    // Reading into a second descriptor shows that the index file still loads without touching this
    // one. The files looked for afterwards are those named in this descriptor, not in the fresh
    // copy.
    MissionDescriptor fresh;
    return fresh.ReadFromFile(mIndexFile) && CanOpen(ScenarioFilePath(mMissionFile)) &&
           CanOpen(ScenarioFilePath(mBriefingBitmap)) && CanOpen(ScenarioFilePath(mStrategicBitmap)) &&
           CanOpenTerrain(mTerrainFile);
}

bool MissionDescriptor::MatchesFile() const
{
    if (!mValid)
        return false;
    MissionDescriptor fresh;
    // Only the date stamps are compared; a difference in another field goes unnoticed here.
    return fresh.ReadFromFile(mIndexFile) && fresh.mDateStamp == mDateStamp;
}

bool MissionDescriptor::IsFileDateCurrent() const
{
    if (!mValid)
        return false;
    const String path = ScenarioFilePath(mMissionFile);
    if (path.Length() == 0)
        return false;
    QVEFile reader;
    const int32_t stamp = reader.ReadTimeStamp(path);
    // A stamp of 0 never counts as current, even when the descriptor holds 0 too.
    return stamp != 0 && stamp == mDateStamp;
}

int MissionDescriptor::GetMissionStatus() const
{
    if (!AreFilesPresent())
        return kStatusMissing;
    // Current needs both comparisons: the index file on disk must carry this descriptor's stamp,
    // and so must the mission file. If either differs, the files are merely present.
    return MatchesFile() && IsFileDateCurrent() ? kStatusCurrent : kStatusPresent;
}

bool MissionDescriptor::IsForcePlayable(int force) const
{
    // The limit is the array size and not mForceCount, so a force the mission does not use gets an
    // answer too.
    if (force < 1 || force > kForceCount)
        return false;
    if (mPlayableFlagsGiven)
        return mForcePlayable[force - 1];
    // Without flags in the index file, force 1 is not playable and forces 2 to 4 are.
    return force != 1;
}

String MissionDescriptor::GetDisplayName() const
{
    return Lookup(mNameKey);
}

String MissionDescriptor::GetDisplayDescription() const
{
    return Lookup(mDescriptionKey);
}

String MissionDescriptor::GetForceName(int force) const
{
    if (force < 1 || force > kForceCount)
        return String("");
    return Lookup(mForceNameKey[force - 1]);
}

bool MissionDescriptor::Write(CommBuffer& buffer) const
{
    // An invalid descriptor is sent as this single zero byte, which still counts as success. The
    // order of the fields from here on must match ReadNetworkFields exactly, as nothing in the
    // data names them.
    if (!buffer.WriteByte(mValid ? 1 : 0))
        return false;
    if (!mValid)
        return true;
    // Keeps the loop below inside the arrays and avoids sending a count that the receiver would
    // refuse.
    if (mForceCount < 0 || mForceCount > kForceCount)
        return false;
    if (!buffer.WriteString(mIndexFile) || !buffer.WriteString(mMissionFile) || !buffer.WriteString(mBriefingBitmap) ||
        !buffer.WriteString(mStrategicBitmap) || !buffer.WriteUInt(static_cast<uint32_t>(mDateStamp)) ||
        !buffer.WriteString(mTerrainFile) || !buffer.WriteString(mNameKey) ||
        !buffer.WriteByte(mPlayableFlagsGiven ? 1 : 0) || !buffer.WriteString(mDescriptionKey) ||
        !buffer.WriteShort(mMapWidth) || !buffer.WriteShort(mMapHeight) || !buffer.WriteByte(mForceCount))
        return false;
    // Only the forces in use are sent; on the other side the remaining slots keep the defaults
    // from Clear.
    for (int i = 0; i < mForceCount; ++i) {
        if (!buffer.WriteString(mForceNameKey[i]) || !buffer.WriteByte(mForceSide[i]) ||
            !buffer.WriteShort(mForceValue[i]) || !buffer.WriteByte(mForceTeam[i]) ||
            !buffer.WriteByte(mForceFlagA[i] ? 1 : 0) || !buffer.WriteByte(mForcePlayable[i] ? 1 : 0))
            return false;
    }
    return buffer.WriteByte(mTrailingValue);
}

bool MissionDescriptor::Read(CommBuffer& buffer)
{
    Clear();
    // The fields are written straight into the members as they arrive, so a failure halfway leaves
    // a mixture that the second Clear removes.
    if (ReadNetworkFields(buffer))
        return true;
    Clear();
    return false;
}

bool MissionDescriptor::ReadNetworkFields(CommBuffer& buffer)
{
    bool valid = false;
    if (!buffer.ReadBool(&valid))
        return false;
    // Receiving an invalid descriptor is a successful read, so callers have to look at mValid as
    // well as at the result.
    if (!valid)
        return true;
    uint32_t stamp = 0;
    uint8_t forceCount = 0;
    if (!ReadText(buffer, mIndexFile) || !ReadText(buffer, mMissionFile) || !ReadText(buffer, mBriefingBitmap) ||
        !ReadText(buffer, mStrategicBitmap) || !buffer.ReadUInt(&stamp) || !ReadText(buffer, mTerrainFile) ||
        !ReadText(buffer, mNameKey) || !buffer.ReadBool(&mPlayableFlagsGiven) || !ReadText(buffer, mDescriptionKey) ||
        !ReadShortValue(buffer, mMapWidth) || !ReadShortValue(buffer, mMapHeight) || !buffer.ReadByte(&forceCount))
        return false;
    // The count arrives as a byte and may be as high as 255, so it is checked before the loop uses
    // it to index the arrays.
    if (forceCount > kForceCount) {
        gLogStream << "MissionDescriptor: refused a descriptor of " << static_cast<int>(forceCount) << " forces\n";
        gLogStream.Flush();
        return false;
    }
    mDateStamp = static_cast<int32_t>(stamp);
    mForceCount = forceCount;
    for (int i = 0; i < mForceCount; ++i) {
        // The side is read as signed and the team as unsigned: a byte of 255 becomes side -1 but
        // team 255.
        int8_t side = 0;
        uint8_t team = 0;
        if (!ReadText(buffer, mForceNameKey[i]) || !buffer.ReadChar(&side) || !ReadShortValue(buffer, mForceValue[i]) ||
            !buffer.ReadByte(&team) || !buffer.ReadBool(&mForceFlagA[i]) || !buffer.ReadBool(&mForcePlayable[i]))
            return false;
        mForceSide[i] = side;
        mForceTeam[i] = team;
    }
    uint8_t trailing = 0;
    if (!buffer.ReadByte(&trailing))
        return false;
    mTrailingValue = trailing;
    // The names come from another machine and are opened here later.
    mIndexFile = PlainFileName(mIndexFile);
    mMissionFile = PlainFileName(mMissionFile);
    mBriefingBitmap = PlainFileName(mBriefingBitmap);
    mStrategicBitmap = PlainFileName(mStrategicBitmap);
    mTerrainFile = PlainFileName(mTerrainFile);
    mValid = true;
    return true;
}
