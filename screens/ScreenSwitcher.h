// The front end's screen switcher: it knows the 21 front-end screens by
// index, shows one at a time and cues the CD music that belongs to each.
// The application holds one while the front end runs
// (GameApp::mScreenSwitcher) and none during a battle, which is how the
// pop-up and the dialogs tell that they are in battle.
#pragma once

#include <cstdint>

#include "core/String.h"

class CDAudio;
class VComponent;
class VContainer;

class ScreenSwitcher
{
public:
    static constexpr int kScreenCount = 21;

    static constexpr int kMainMenu = 0;
    static constexpr int kCredits = 1;
    static constexpr int kSinglePlayerSetup = 2;
    static constexpr int kMissionBrief = 3;
    static constexpr int kGameOptions = 4;
    static constexpr int kMultiplayerSetup = 5;
    static constexpr int kMultiplayerClient = 6;
    static constexpr int kMPSetupOptions = 7;
    static constexpr int kMPSetupForces = 8;
    static constexpr int kAAR = 9;
    static constexpr int kLoadScreen = 10;
    static constexpr int kJoiningMPGame = 11;
    static constexpr int kMPAAR = 12;
    static constexpr int kForceConfig = 13;
    static constexpr int kForcePlacement = 14;
    static constexpr int kEnterBriefing = 15;
    static constexpr int kEnterMPBriefing = 16;
    static constexpr int kMPGameInfo = 17;
    static constexpr int kMPForcePlacement = 18;
    static constexpr int kCredits1 = 19;
    static constexpr int kCredits2 = 20;

    // The class name of each screen under the layout's root, by index.
    static const char* const kScreenNames[kScreenCount];

    // What a switch does to the CD music. Tracks are disc track numbers;
    // the allowed list and the track are only touched when music is on.
    struct MusicCue
    {
        bool mStop = false;
        bool mClearAllowed = false;
        int mAllowed[2] = {0, 0};
        int mAllowedCount = 0;
        int mTrack = 0; // 0: nothing is played
        int mMode = 0;
        bool mClearVisited = false;
    };
    // The cue of a switch from the current index to the target; side and
    // won describe the local force (side 1 the United States) and matter
    // only for the after-action reports.
    static MusicCue MusicCueFor(int currentIndex, int target, int side, bool won);
    // Runs the cue on the player (null: no CD, nothing happens).
    static void ApplyMusicCue(const MusicCue& cue, CDAudio* player, bool musicOn);

    // Looks the screens up under the current user-interface manager's root.
    ScreenSwitcher();
    virtual ~ScreenSwitcher();

    ScreenSwitcher(const ScreenSwitcher&) = delete;
    ScreenSwitcher& operator=(const ScreenSwitcher&) = delete;

    // Clears every screen and ready; false without a root. Otherwise empties
    // the chat draft, finds the 21 screens by name, sets index 0 with no
    // current screen and clears the visited flags.
    bool FindScreens();
    // Hides the current screen, cues the music, shows the screen of the
    // index and puts the front end's overlay drawing back. An index outside
    // 0..20 or of a screen the layout lacks logs one line and changes
    // nothing (false).
    bool SwitchTo(int index);
    // Looks "LoadScreen" up again (the battle's layout has its own) and
    // drops the current screen.
    void FindLoadScreen();
    // Index 3, 13 or 14 only; others are ignored and read as false.
    void SetScreenVisited(int index, bool visited);
    bool IsScreenVisited(int index) const;

    // The screens are components rather than ProcessContainers: the main
    // menu is a plain container. Null for an index outside 0..20 or a
    // screen the layout lacks.
    VComponent* GetScreen(int index) const;
    VComponent* GetCurrentScreen() const { return mCurrent; }
    bool IsReady() const { return mReady; }

    // The line being typed in the lobby chat panel, kept across switches.
    String mChatDraft;
    // The side the loading screens and the campaign set-up read when there
    // is no local force (1 the United States, 2 China).
    int32_t mSide;
    // Index of the screen shown now.
    int mCurrentIndex;

private:
    static VContainer* UIRoot();

    bool mReady;
    VComponent* mScreens[kScreenCount];
    VComponent* mCurrent;
    bool mVisitedBriefing;
    bool mVisitedForcePlacement;
    bool mVisitedForceConfig;
};
