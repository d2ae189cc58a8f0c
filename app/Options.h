// The user's settings, kept in the ini file "Brannoch.ini" of the
// installation folder, section "Brannoch". Read once at start-up with
// defaults, written back once when the object is deleted at shutdown; in
// between, other code reads and changes the fields directly.
//
// "Password" is a secret: it is never logged, and the file is kept
// readable by its owner only.
#pragma once

#include <cstdint>

#include "core/String.h"
#include "platform/win32/WinTypes.h"

class Options
{
public:
    static constexpr int kAddressBookSize = 32;
    static constexpr int kMaxPlayerNameLength = 21;
    static constexpr int kMaxGameNameLength = 22;
    static constexpr int kTempPathSize = 260;
    static constexpr int kLastIPAddrSize = 32;
    static constexpr int kMaxTextLength = 254;

    static constexpr const char* kSection = "Brannoch";
    static constexpr const char* kFileName = "\\Brannoch.ini";
    static constexpr const char* kDefaultPlayerName = "Captain Doe";
    static constexpr const char* kDefaultGameName = "BRANNOCH";
    static constexpr const char* kDefaultTempPath = "./Temp/";
    static constexpr const char* kDefaultLastIPAddr = "127.0.0.1";

    // Reads the file in the folder (Windows spelling, no trailing backslash).
    explicit Options(const String& installFolder);
    // Writes the file back.
    virtual ~Options();

    Options(const Options&) = delete;
    Options& operator=(const Options&) = delete;

    // Reads every key, applying defaults, then takes the language from the
    // registry.
    void Read(const String& path);
    // Writes every key but "UseAlternateColors" and "TreadMarks", which a
    // user may set by hand and which stay in the file as they are. False
    // when a key could not be written (one log line, no value shown).
    bool Write(const String& path);

    String mFileName;
    char mTempPath[kTempPathSize];
    String mPlayerName;
    String mGameName;
    char mLastIPAddr[kLastIPAddrSize];
    int mMusicOn;
    int mSoundVolume;
    int m3DSoundVolume;
    int m2DSoundVolume;
    int mUISoundVolume;
    int mActionToolTipsOn;
    int mDetailLevel;
    int mTerrainLOD;
    int mSpecialFX;
    int mModelLOD;
    bool mTerrainShadowsOn;
    bool mModelShadowsOn;
    bool mFogOn;
    bool mCloudsOn;
    bool mHorizonCullOn;
    int mScreenSize;
    int mUseHardware;
    int mScreenWidth;
    int mScreenHeight;
    double mGamma;
    bool mUseMipMapping;
    bool mWaterOn;
    bool mAntiAlias;
    int mUseDisplayDeviceGuid;
    int mUsePrimaryDisplay;
    GUID mDisplayDeviceGuid;
    int mUseSoundDeviceGuid;
    GUID mSoundDeviceGuid;
    int mMaxSounds;
    int mUseAlternateColors;
    int mTreadMarks;
    int mLanguage;
    int mShowIntroMovies;
    int mUseEdgeBumping;
    uint8_t mLoggingLevel;
    String mIpAddress[kAddressBookSize];
    String mPreferredNetworkAddress;
    bool mUseDefaultNetworkAddress;
    bool mBehindFirewall;
    String mPassword;
    bool mPasswordRequired;
    uint16_t mJoinPort;
    uint16_t mAnnouncePort;
    uint16_t mInfoPort;

    // Keeps the volume (0..100) cut to a whole number and hands the float
    // to the display's user-interface manager as the volume of interface
    // sounds.
    void SetUISoundVolume(float volume);

    // The 16 bytes of an identifier in memory order (the 32-bit and the two
    // 16-bit fields little-endian), as the file stores them.
    static void GuidToBytes(const GUID& guid, uint8_t bytes[16]);
    static GUID GuidFromBytes(const uint8_t bytes[16]);
};
