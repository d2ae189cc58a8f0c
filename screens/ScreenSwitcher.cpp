/*
 * Finds the front-end screens by name under the user-interface root and swaps which one is
 * visible. A switch checks its target, hides the old screen, derives the music from the old and
 * new index, and only then records and shows the new one. The music decision depends on nothing
 * but its arguments and yields a MusicCue, which ApplyMusicCue carries out on the player. The
 * screens belong to the layout and are not deleted here, so they must be looked up again when the
 * layout changes.
 */
#include "screens/ScreenSwitcher.h"

#include "app/GameApp.h"
#include "app/Options.h"
#include "app/RenderCallbacks.h"
#include "common/renderer/Renderer.h"
#include "core/LogStream.h"
#include "game/Force.h"
#include "game/RulesEngine.h"
#include "game/Sides.h"
#include "sound/CDAudio.h"
#include "sound/ZemvaraSoundManager.h"
#include "ui/VContainer.h"
#include "ui/VUIManager.h"
#include "world/WorldAccess.h"

namespace {

// Disc tracks of the front end's music.
constexpr int kMenuTrack = 2;
constexpr int kMenuSecondTrack = 5;
constexpr int kLoadingTrack = 6;
constexpr int kBriefingWaitTrack = 13;
constexpr int kChinaLostTrack = 16;
constexpr int kChinaWonTrack = 17;
constexpr int kUnitedStatesLostTrack = 18;
constexpr int kUnitedStatesWonTrack = 19;

// Without a local force this is false, so a report shown then gets the music of a defeat.
bool LocalForceWon()
{
    const Force* force = WorldLocalForce();
    return force != nullptr && force->mResult == Force::kWon;
}

// Stop, clear the allowed list and play one track.
ScreenSwitcher::MusicCue PlayCue(int track, int mode)
{
    ScreenSwitcher::MusicCue cue;
    cue.mStop = true;
    cue.mClearAllowed = true;
    cue.mTrack = track;
    cue.mMode = mode;
    return cue;
}

} // namespace

// The order must match the index constants in the header, since a name is looked up by its index:
// entry 9 is "AAR" and kAAR is 9.
const char* const ScreenSwitcher::kScreenNames[kScreenCount] = {
    "MainMenu",       "Credits",        "SinglePlayerSetup", "MissionBrief",     "GameOptions",
    "MultiplayerSetup", "MultiplayerClient", "MPSetupOptions", "MPSetupForces",  "AAR",
    "LoadScreen",     "JoiningMPGame",  "MPAAR",             "ForceConfig",      "ForcePlacement",
    "EnterBriefing",  "EnterMPBriefing", "MPGameInfo",       "MPForcePlacement", "Credits1",
    "Credits2",
};

ScreenSwitcher::MusicCue ScreenSwitcher::MusicCueFor(int currentIndex, int target, int side, bool won)
{
    // A default cue leaves the player alone, so the music goes on for targets without a case.
    MusicCue cue;
    switch (target) {
    case kMainMenu:
        // The menu music goes on from the campaign set-up or the options;
        // from a mission's screens it starts again on the first track.
        if (currentIndex == kMissionBrief || currentIndex == kAAR || currentIndex == kForceConfig ||
            currentIndex == kForcePlacement) {
            cue = PlayCue(kMenuTrack, CDAudio::kModeNext);
            cue.mAllowed[0] = kMenuTrack;
            cue.mAllowed[1] = kMenuSecondTrack;
            cue.mAllowedCount = 2;
        }
        // Outside the condition on purpose of the flags: reaching the main menu clears them from
        // whichever screen, even when the music is left as it is.
        cue.mClearVisited = true;
        break;
    case kMissionBrief:
    case kForceConfig:
    case kForcePlacement:
        cue.mStop = true;
        break;
    case kAAR:
    case kMPAAR: {
        // Any side but the United States takes the Chinese tracks, also side 0 when there are no
        // rules. A won game as the United States gives track 19, a lost one as China track 16.
        const bool unitedStates = side == kSideUS;
        const int track = unitedStates ? (won ? kUnitedStatesWonTrack : kUnitedStatesLostTrack)
                                       : (won ? kChinaWonTrack : kChinaLostTrack);
        cue = PlayCue(track, CDAudio::kModeRepeat);
        cue.mClearVisited = target == kAAR;
        break;
    }
    case kLoadScreen:
        // Showing the loading screen again from itself must not start its track over.
        if (currentIndex != kLoadScreen)
            cue = PlayCue(kLoadingTrack, CDAudio::kModeRepeat);
        break;
    case kEnterBriefing:
    case kEnterMPBriefing:
        // Only the same index is exempt: going from one waiting screen to the other, 15 to 16,
        // starts the track again.
        if (currentIndex != target)
            cue = PlayCue(kBriefingWaitTrack, CDAudio::kModeRepeat);
        break;
    default:
        break;
    }
    return cue;
}

void ScreenSwitcher::ApplyMusicCue(const MusicCue& cue, CDAudio* player, bool musicOn)
{
    if (player == nullptr)
        return;
    // Comes before the test of the music option, so a cue that stops the CD does so even with
    // music off.
    if (cue.mStop)
        player->Stop();
    if (!musicOn)
        return;
    // Emptied before the new tracks are added, or those of the previous cue would stay allowed.
    if (cue.mClearAllowed)
        player->AllowedTracks().mCount = 0;
    for (int i = 0; i < cue.mAllowedCount; ++i)
        player->AddAllowedTrack(cue.mAllowed[i]);
    // Played last, when the allowed list is complete: for the menu, tracks 2 and 5 are both in it
    // before track 2 starts.
    if (cue.mTrack != 0)
        player->PlayTrack(cue.mTrack, cue.mMode);
}

ScreenSwitcher::ScreenSwitcher()
    : mSide(0), mCurrentIndex(kMainMenu), mReady(false), mScreens{}, mCurrent(nullptr), mVisitedBriefing(false),
      mVisitedForcePlacement(false), mVisitedForceConfig(false)
{
    // Without a root this fails and leaves IsReady false; FindScreens can be called again later.
    FindScreens();
}

ScreenSwitcher::~ScreenSwitcher() = default;

VContainer* ScreenSwitcher::UIRoot()
{
    VUIManager* manager = VUIManager::Current();
    // dynamic_cast also turns a root that is no container into null, so callers have a single case
    // to test.
    return manager != nullptr ? dynamic_cast<VContainer*>(manager->mRoot) : nullptr;
}

bool ScreenSwitcher::FindScreens()
{
    // The table is emptied before the root is looked up, so after a failed call GetScreen returns
    // null for every index.
    mReady = false;
    for (VComponent*& screen : mScreens)
        screen = nullptr;
    VContainer* root = UIRoot();
    if (root == nullptr)
        return false;
    mChatDraft = String("");
    mCurrentIndex = kMainMenu;
    for (int i = 0; i < kScreenCount; ++i)
        mScreens[i] = root->FindChild(kScreenNames[i]);
    mCurrent = nullptr;
    mVisitedBriefing = false;
    mVisitedForcePlacement = false;
    mVisitedForceConfig = false;
    mReady = true;
    return true;
}

VComponent* ScreenSwitcher::GetScreen(int index) const
{
    return index >= 0 && index < kScreenCount ? mScreens[index] : nullptr;
}

bool ScreenSwitcher::SwitchTo(int index)
{
    VComponent* target = GetScreen(index);
    // Tested before anything changes, so a failed switch leaves the old screen visible and its
    // music playing.
    if (target == nullptr) {
        if (index >= 0 && index < kScreenCount)
            gLogStream << "ScreenSwitcher: the layout has no screen " << kScreenNames[index] << " (" << index << ")\n";
        else
            gLogStream << "ScreenSwitcher: no screen has the index " << index << "\n";
        gLogStream.Flush();
        return false;
    }

    // Switching to the screen already shown is not a special case: it gets Show(false) and then
    // Show(true), so its own Show code runs again. The index still names the old screen while that
    // one hides.
    if (mCurrent != nullptr)
        mCurrent->Show(false);

    const int side = WorldRules() != nullptr ? WorldRules()->GetLocalForceSide() : 0;
    // mCurrentIndex must still be the old index here, because the cue depends on where the switch
    // comes from.
    const MusicCue cue = MusicCueFor(mCurrentIndex, index, side, LocalForceWon());
    if (cue.mClearVisited) {
        mVisitedBriefing = false;
        mVisitedForcePlacement = false;
        mVisitedForceConfig = false;
    }
    CDAudio* player = nullptr;
    bool musicOn = false;
    if (gGameApp != nullptr) {
        player = gGameApp->mSoundManager != nullptr ? gGameApp->mSoundManager->GetCDAudio() : nullptr;
        musicOn = gGameApp->mOptions != nullptr && gGameApp->mOptions->mMusicOn != 0;
    }
    ApplyMusicCue(cue, player, musicOn);

    // Index and current screen are set before Show(true), so a screen that asks the switcher while
    // showing finds itself.
    mCurrentIndex = index;
    mCurrent = target;
    mCurrent->Show(true);
    mCurrent->MarkDirty();
    gLogStream << "ScreenSwitcher: showing " << kScreenNames[index] << " (" << index << ")\n";
    gLogStream.Flush();

    // A screen may have drawn the strategic map in its own overlay.
    gRenderer.SetOverlayCallback(RenderShellOverlay);
    return true;
}

void ScreenSwitcher::FindLoadScreen()
{
    VContainer* root = UIRoot();
    mScreens[kLoadScreen] = root != nullptr ? root->FindChild(kScreenNames[kLoadScreen]) : nullptr;
    // With no current screen the next SwitchTo hides nothing, rather than calling a screen of the
    // previous layout. The index and the other entries of the table stay as they were.
    mCurrent = nullptr;
}

void ScreenSwitcher::SetScreenVisited(int index, bool visited)
{
    switch (index) {
    case kMissionBrief:
        mVisitedBriefing = visited;
        break;
    case kForceConfig:
        mVisitedForceConfig = visited;
        break;
    case kForcePlacement:
        mVisitedForcePlacement = visited;
        break;
    default:
        break;
    }
}

// Reads what SetScreenVisited stores. Another tracked page would need a flag, a case in both
// switches, and clearing in FindScreens and SwitchTo.
bool ScreenSwitcher::IsScreenVisited(int index) const
{
    switch (index) {
    case kMissionBrief:
        return mVisitedBriefing;
    case kForceConfig:
        return mVisitedForceConfig;
    case kForcePlacement:
        return mVisitedForcePlacement;
    default:
        return false;
    }
}
