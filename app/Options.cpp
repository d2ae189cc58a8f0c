/*
 * Keeps the game's settings in memory and moves them between the fields and one section of an ini
 * file. The constructor fills in defaults and then calls Read; the destructor calls Write on the
 * path that was read last. IniFile wraps the Windows profile calls and remembers whether any write
 * failed, so Write can report once at the end. Gamma is stored as a scaled integer, and device
 * identifiers pass through a fixed 16-byte layout.
 */
#include "app/Options.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/AppAccess.h"
#include "app/RegistryAccess.h"
#include "core/LogStream.h"
#include "platform/win32/Profile.h"
#include "screens/NameCheck.h"
#include "screens/UIManager.h"

namespace {

// The integer the file gives for "Gamma": the double times 100000,
// truncated toward zero, kept inside the int range.
int GammaToInt(double gamma)
{
    // A gamma of 1.25 gives 125000, which Read turns back into 1.25. NaN and infinity give 0.
    const double scaled = gamma * 100000.0;
    if (!std::isfinite(scaled))
        return 0;
    // The limits are compared as doubles before the cast, since converting a double outside the
    // int range is undefined.
    if (scaled >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (scaled <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(scaled);
}

// Access to one section of one ini file. It borrows the path pointer without copying it, so the
// caller's string must outlive the object and keep its characters in place.
class IniFile
{
public:
    explicit IniFile(const char* path) : mPath(path ? path : "") {}

    int ReadInt(const char* key, int defaultValue) const
    {
        // The call returns an unsigned value; the cast brings a negative number back. A missing
        // key gives the default.
        return static_cast<int>(GetPrivateProfileIntA(Options::kSection, key, defaultValue, mPath));
    }
    // Stricter than ReadNonZero: a stored 2 is false here and true there.
    bool ReadExactlyOne(const char* key, int defaultValue) const { return ReadInt(key, defaultValue) == 1; }
    bool ReadNonZero(const char* key, int defaultValue) const { return ReadInt(key, defaultValue) != 0; }

    // At most size - 1 characters into the buffer.
    void ReadText(const char* key, const char* defaultValue, char* buffer, int size) const
    {
        GetPrivateProfileStringA(Options::kSection, key, defaultValue, buffer, static_cast<DWORD>(size), mPath);
    }
    void ReadText(const char* key, const char* defaultValue, String& out, int maxLength) const
    {
        // One character more than maxLength, because the size passed to Windows includes the
        // terminator: a limit of 15 needs 16.
        std::string buffer(static_cast<size_t>(maxLength) + 1, '\0');
        ReadText(key, defaultValue, buffer.data(), maxLength + 1);
        // Assigning from c_str() stops at the terminator, so the zero filling after the text is
        // not taken along.
        out = buffer.c_str();
    }
    GUID ReadGuid(const char* key) const
    {
        uint8_t bytes[16] = {};
        // A missing or malformed value leaves the identifier all zero.
        if (!GetPrivateProfileStructA(Options::kSection, key, bytes, sizeof bytes, mPath))
            std::memset(bytes, 0, sizeof bytes);
        return Options::GuidFromBytes(bytes);
    }

    void WriteText(const char* key, const char* value)
    {
        // The failure flag is only ever set, never cleared, so one failed key does not stop the
        // later ones and still shows in Failed().
        if (!WritePrivateProfileStringA(Options::kSection, key, value ? value : "", mPath))
            mFailed = true;
    }
    void WriteInt(const char* key, int value) { WriteText(key, std::to_string(value).c_str()); }
    void WriteFlag(const char* key, bool on) { WriteText(key, on ? "1" : "0"); }
    void WriteGuid(const char* key, const GUID& guid)
    {
        uint8_t bytes[16];
        Options::GuidToBytes(guid, bytes);
        if (!WritePrivateProfileStructA(Options::kSection, key, bytes, sizeof bytes, mPath))
            mFailed = true;
    }

    bool Failed() const { return mFailed; }

private:
    const char* mPath;
    bool mFailed = false;
};

const char* AddressKey(int index, char (&buffer)[24])
{
    // The keys count from 1 while the array counts from 0: index 0 gives "IpAddress1". The 24
    // bytes hold the 9 letters, up to 11 characters of any int and the terminator.
    std::snprintf(buffer, sizeof buffer, "IpAddress%d", index + 1);
    return buffer;
}

} // namespace

// Read replaces nearly all of these values at once, and its calls repeat the same defaults for
// missing keys. A default that changes here has to change there too, or the one in Read wins.
Options::Options(const String& installFolder)
    : mMusicOn(1), mSoundVolume(100), m3DSoundVolume(100), m2DSoundVolume(100), mUISoundVolume(100),
      mActionToolTipsOn(1), mDetailLevel(7), mTerrainLOD(3), mSpecialFX(10), mModelLOD(2), mTerrainShadowsOn(true),
      mModelShadowsOn(true), mFogOn(true), mCloudsOn(true), mHorizonCullOn(true), mScreenSize(10), mUseHardware(1),
      mScreenWidth(640), mScreenHeight(480), mGamma(1.0), mUseMipMapping(true), mWaterOn(true), mAntiAlias(true),
      mUseDisplayDeviceGuid(0), mUsePrimaryDisplay(0), mDisplayDeviceGuid{}, mUseSoundDeviceGuid(0),
      mSoundDeviceGuid{}, mMaxSounds(16), mUseAlternateColors(0), mTreadMarks(1), mLanguage(0), mShowIntroMovies(1),
      mUseEdgeBumping(1), mLoggingLevel(0), mUseDefaultNetworkAddress(true), mBehindFirewall(false),
      mPasswordRequired(false), mJoinPort(2346), mAnnouncePort(2347), mInfoPort(2348)
{
    std::memset(mTempPath, 0, sizeof mTempPath);
    std::memset(mLastIPAddr, 0, sizeof mLastIPAddr);
    // No separator is inserted, so the folder or the file name must bring its own.
    mFileName = installFolder + kFileName;
    mPlayerName.Reserve(kMaxGameNameLength + 1);
    mGameName.Reserve(kMaxGameNameLength + 1);
    Read(mFileName);
}

Options::~Options()
{
    // Changes are saved when the object goes away. The result is dropped here; a failure shows
    // only in the log line that Write leaves.
    Write(mFileName);
}

void Options::Read(const String& path)
{
    const IniFile ini(path);

    mMusicOn = ini.ReadInt("MusicOn", 1);
    mSoundVolume = ini.ReadInt("SoundVolume", 100);
    m3DSoundVolume = ini.ReadInt("3DSoundVolume", 100);
    m2DSoundVolume = ini.ReadInt("2DSoundVolume", 100);
    mUISoundVolume = ini.ReadInt("UISoundVolume", 100);
    mActionToolTipsOn = ini.ReadInt("ActionToolTipsOn", 1);
    mDetailLevel = ini.ReadInt("DetailLevel", 7);
    mTerrainLOD = ini.ReadInt("TerrainLOD", 3);
    mSpecialFX = ini.ReadInt("SpecialFX", 10);
    mModelLOD = ini.ReadInt("ModelLOD", 2);
    // The switches held as bool accept only 1 as on; any other number in the file turns them off.
    // The settings held as int keep whatever number is stored.
    mTerrainShadowsOn = ini.ReadExactlyOne("TerrainShadowsOn", 1);
    mWaterOn = ini.ReadExactlyOne("WaterOn", 1);
    mModelShadowsOn = ini.ReadExactlyOne("ModelShadowsOn", 1);
    mFogOn = ini.ReadExactlyOne("FogOn", 1);
    mCloudsOn = ini.ReadExactlyOne("CloudsOn", 1);
    mHorizonCullOn = ini.ReadExactlyOne("HorizonCullOn", 1);
    mUseMipMapping = ini.ReadExactlyOne("UseMipMapping", 1);
    mScreenSize = ini.ReadInt("ScreenSize", 10);
    mUseHardware = ini.ReadInt("UseHardware", 1);
    mScreenWidth = ini.ReadInt("ScreenWidth", 640);
    mScreenHeight = ini.ReadInt("ScreenHeight", 480);
    // The reverse of GammaToInt: the file's 100000 becomes 1.0 and 80000 becomes 0.8.
    mGamma = static_cast<double>(ini.ReadInt("Gamma", 100000)) * 0.00001;
    mAntiAlias = ini.ReadExactlyOne("AntiAlias", 1);

    ini.ReadText("PlayerName", kDefaultPlayerName, mPlayerName, kMaxPlayerNameLength);
    // A name without a letter or digit, such as an empty one or "---", falls back to the default.
    if (!HasAlphanumeric(mPlayerName))
        mPlayerName = kDefaultPlayerName;
    ini.ReadText("GameName", kDefaultGameName, mGameName, kMaxGameNameLength);
    if (!HasAlphanumeric(mGameName))
        mGameName = kDefaultGameName;

    ini.ReadText("LastIPAddr", kDefaultLastIPAddr, mLastIPAddr, kLastIPAddrSize);

    // The registry's language replaces the file's; a registry that cannot be
    // used leaves the file's value.
    mLanguage = ini.ReadInt("Language", 0);
    int language = 0;
    if (RegistryAccess::GetNumber(RegistryAccess::kKey, "Language", language, 0))
        mLanguage = language;

    mUseDisplayDeviceGuid = ini.ReadInt("UseDisplayDeviceGuid", 0);
    mUsePrimaryDisplay = ini.ReadInt("UsePrimaryDisplay", 0);
    mDisplayDeviceGuid = ini.ReadGuid("DisplayDeviceGuid");
    mUseSoundDeviceGuid = ini.ReadInt("UseSoundDeviceGuid", 0);
    mSoundDeviceGuid = ini.ReadGuid("SoundDeviceGuid");
    mMaxSounds = ini.ReadInt("MaxSounds", 16);
    mUseAlternateColors = ini.ReadInt("UseAlternateColors", 0);
    mTreadMarks = ini.ReadInt("TreadMarks", 1);
    ini.ReadText("TempPath", kDefaultTempPath, mTempPath, kTempPathSize);
    mShowIntroMovies = ini.ReadInt("ShowIntroMovies", 1);
    mUseEdgeBumping = ini.ReadInt("UseEdgeBumping", 1);

    // The destructor will save to this path. When the constructor calls, path is mFileName itself,
    // and ini goes on reading through its characters below, so this assignment must leave them in
    // place.
    mFileName = path;

    // Only the low byte is kept: 257 becomes 1 and -1 becomes 255.
    mLoggingLevel = static_cast<uint8_t>(ini.ReadInt("LoggingLevel", 0) & 0xFF);
    for (int i = 0; i < kAddressBookSize; ++i) {
        char key[24];
        // A slot without a key becomes an empty string, so all of the address book is replaced on
        // each read.
        ini.ReadText(AddressKey(i, key), "", mIpAddress[i], kMaxTextLength);
    }
    ini.ReadText("PreferredNetworkAddress", "", mPreferredNetworkAddress, kMaxTextLength);
    mUseDefaultNetworkAddress = ini.ReadNonZero("UseDefaultNetworkAddress", 1);
    mBehindFirewall = ini.ReadNonZero("BehindFirewall", 0);
    ini.ReadText("Password", "", mPassword, kMaxTextLength);
    mPasswordRequired = ini.ReadNonZero("PasswordRequired", 0);
    // Ports keep their low 16 bits: 67882 is 65536 + 2346 and becomes 2346.
    mJoinPort = static_cast<uint16_t>(ini.ReadInt("JoinPort", 2346) & 0xFFFF);
    mAnnouncePort = static_cast<uint16_t>(ini.ReadInt("AnnouncePort", 2347) & 0xFFFF);
    mInfoPort = static_cast<uint16_t>(ini.ReadInt("InfoPort", 2348) & 0xFFFF);
}

bool Options::Write(const String& path)
{
    // The file holds the server password: owner-only access, existing files
    // included.
    SetPrivateProfileOwnerOnly(true);
    IniFile ini(path);

    ini.WriteText("PlayerName", mPlayerName);
    ini.WriteText("GameName", mGameName);
    ini.WriteText("LastIPAddr", mLastIPAddr);
    ini.WriteInt("MusicOn", mMusicOn);
    ini.WriteInt("SoundVolume", mSoundVolume);
    ini.WriteInt("3DSoundVolume", m3DSoundVolume);
    ini.WriteInt("2DSoundVolume", m2DSoundVolume);
    ini.WriteInt("UISoundVolume", mUISoundVolume);
    ini.WriteInt("ActionToolTipsOn", mActionToolTipsOn);
    ini.WriteInt("DetailLevel", mDetailLevel);
    ini.WriteInt("TerrainLOD", mTerrainLOD);
    ini.WriteInt("SpecialFX", mSpecialFX);
    ini.WriteInt("ModelLOD", mModelLOD);
    ini.WriteFlag("TerrainShadowsOn", mTerrainShadowsOn);
    ini.WriteFlag("WaterOn", mWaterOn);
    ini.WriteFlag("ModelShadowsOn", mModelShadowsOn);
    ini.WriteFlag("FogOn", mFogOn);
    ini.WriteFlag("CloudsOn", mCloudsOn);
    ini.WriteFlag("HorizonCullOn", mHorizonCullOn);
    ini.WriteFlag("UseMipMapping", mUseMipMapping);
    ini.WriteInt("ScreenSize", mScreenSize);
    // An int setting written as a flag loses its exact value: 3 is stored as 1 and comes back as
    // 1. The same holds for ShowIntroMovies and UseEdgeBumping.
    ini.WriteFlag("UseHardware", mUseHardware != 0);
    ini.WriteInt("ScreenWidth", mScreenWidth);
    ini.WriteInt("ScreenHeight", mScreenHeight);
    ini.WriteInt("Gamma", GammaToInt(mGamma));
    ini.WriteFlag("AntiAlias", mAntiAlias);
    // This may be the registry's number, since Read prefers it, so the file takes that value over.
    // The registry itself is not written here.
    ini.WriteInt("Language", mLanguage);
    ini.WriteInt("UseDisplayDeviceGuid", mUseDisplayDeviceGuid);
    ini.WriteInt("UsePrimaryDisplay", mUsePrimaryDisplay);
    ini.WriteGuid("DisplayDeviceGuid", mDisplayDeviceGuid);
    ini.WriteInt("UseSoundDeviceGuid", mUseSoundDeviceGuid);
    ini.WriteGuid("SoundDeviceGuid", mSoundDeviceGuid);
    ini.WriteInt("MaxSounds", mMaxSounds);
    ini.WriteText("TempPath", mTempPath);
    ini.WriteFlag("ShowIntroMovies", mShowIntroMovies != 0);
    ini.WriteFlag("UseEdgeBumping", mUseEdgeBumping != 0);
    ini.WriteInt("LoggingLevel", mLoggingLevel);
    for (int i = 0; i < kAddressBookSize; ++i) {
        char key[24];
        ini.WriteText(AddressKey(i, key), mIpAddress[i]);
    }
    ini.WriteText("PreferredNetworkAddress", mPreferredNetworkAddress);
    ini.WriteFlag("UseDefaultNetworkAddress", mUseDefaultNetworkAddress);
    ini.WriteFlag("BehindFirewall", mBehindFirewall);
    ini.WriteText("Password", mPassword);
    ini.WriteFlag("PasswordRequired", mPasswordRequired);
    ini.WriteInt("JoinPort", mJoinPort);
    ini.WriteInt("AnnouncePort", mAnnouncePort);
    ini.WriteInt("InfoPort", mInfoPort);

    // The owner-only mode outlasts a single call, so it is switched off after the last write and
    // before either return; later profile writes would otherwise run under it as well.
    SetPrivateProfileOwnerOnly(false);
    // One check covers all keys. False means that at least one write failed; the others may have
    // reached the file.
    if (ini.Failed()) {
        gLogStream << "OPTIONS: unable to write the options to " << path << "\n";
        gLogStream.Flush();
        return false;
    }
    return true;
}

void Options::SetUISoundVolume(float volume)
{
    // Callers give multiples of 10 within 0..100; anything else is clamped
    // so the conversion stays defined.
    const float kept = std::isfinite(volume) ? std::clamp(volume, 0.0f, 100.0f) : 0.0f;
    // The field drops the fraction while the manager below receives the float: 55.9 is stored as
    // 55 and passed on as 55.9. Infinity counts as not finite and gives 0, not 100.
    mUISoundVolume = static_cast<int>(kept);
    // Without a manager the setting is still stored, and only the running interface is left alone.
    if (UIManager* manager = AppUIManager())
        manager->mSoundVolume = kept;
}

// Lays the identifier out with the low byte first in the three number fields: Data1 0x11223344
// becomes 44 33 22 11, and Data2 0x5566 becomes 66 55. Shifting instead of copying memory makes
// the result independent of the machine's byte order. Data4 is already a row of bytes and keeps
// its order.
void Options::GuidToBytes(const GUID& guid, uint8_t bytes[16])
{
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<uint8_t>(guid.Data1 >> (8 * i));
    bytes[4] = static_cast<uint8_t>(guid.Data2);
    bytes[5] = static_cast<uint8_t>(guid.Data2 >> 8);
    bytes[6] = static_cast<uint8_t>(guid.Data3);
    bytes[7] = static_cast<uint8_t>(guid.Data3 >> 8);
    for (int i = 0; i < 8; ++i)
        bytes[8 + i] = guid.Data4[i];
}

// The exact reverse of GuidToBytes; the two must change together, or identifiers saved earlier
// would read back differently.
GUID Options::GuidFromBytes(const uint8_t bytes[16])
{
    GUID guid{};
    // Each byte is widened before its shift, because a byte of 0x80 or more moved up by 24 as an
    // int would reach the sign bit. The 16-bit fields below need no widening: 0xFF shifted by 8
    // fits an int.
    guid.Data1 = static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
                 (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
    guid.Data2 = static_cast<uint16_t>(bytes[4] | (bytes[5] << 8));
    guid.Data3 = static_cast<uint16_t>(bytes[6] | (bytes[7] << 8));
    for (int i = 0; i < 8; ++i)
        guid.Data4[i] = bytes[8 + i];
    return guid;
}
