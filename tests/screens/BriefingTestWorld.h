// The pre-mission pages' tests: the control panel tests' single-player world
// (forces 0-2, force 1 local on side 1, a delivering spy router) in the front
// end, with a layout holding the briefing, the force configuration and the
// briefing loading screen (written without fonts) beside plain stand-ins for
// the main menu and the placement page, a screen switcher over them, a
// campaign of one scenario and a sound manager that records the speech it
// is asked for.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "fixtures/BriefingLayout.h"
#include "fixtures/ForceConfigLayout.h"
#include "common/renderer/BitmapFont.h"
#include "game/Campaign.h"
#include "screens/ControlPanelTestWorld.h"
#include "screens/ScreenSwitcher.h"
#include "sound/SoundBuffer.h"
#include "sound/ZemvaraSoundManager.h"
#include "tools/LayoutTable.h"
#include "ui/VButton.h"
#include "ui/VTextBtnBox.h"

namespace briefingtest {

// A device buffer that plays from Play until Stop; nothing else.
class PlayingDeviceBuffer : public IDirectSoundBuffer
{
public:
    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT GetCaps(DWORD*, DWORD*) override { return DS_OK; }
    HRESULT GetCurrentPosition(DWORD*, DWORD*) override { return DS_OK; }
    HRESULT GetFormat(LPWAVEFORMATEX, DWORD, DWORD*) override { return DS_OK; }
    HRESULT GetVolume(LONG*) override { return DS_OK; }
    HRESULT GetPan(LONG*) override { return DS_OK; }
    HRESULT GetFrequency(DWORD*) override { return DS_OK; }
    HRESULT GetStatus(DWORD* status) override
    {
        *status = mPlaying ? DSBSTATUS_PLAYING : 0;
        return DS_OK;
    }
    HRESULT Lock(DWORD, DWORD, LPVOID*, DWORD*, LPVOID*, DWORD*, DWORD) override { return DSERR_GENERIC; }
    HRESULT Play(DWORD, DWORD, DWORD) override
    {
        mPlaying = true;
        return DS_OK;
    }
    HRESULT SetCurrentPosition(DWORD) override { return DS_OK; }
    HRESULT SetFormat(LPCWAVEFORMATEX) override { return DS_OK; }
    HRESULT SetVolume(LONG) override { return DS_OK; }
    HRESULT SetPan(LONG) override { return DS_OK; }
    HRESULT SetFrequency(DWORD) override { return DS_OK; }
    HRESULT Stop() override
    {
        mPlaying = false;
        return DS_OK;
    }
    HRESULT Unlock(LPVOID, DWORD, LPVOID, DWORD) override { return DS_OK; }

    bool mPlaying = false;
};

// A sound over its own playing device buffer.
class PlayingSound : public SoundBuffer
{
public:
    PlayingSound() { mBuffer = &mDevice; }
    ~PlayingSound() override { mBuffer = nullptr; }
    PlayingDeviceBuffer mDevice;
};

// Hands out sounds that play until stopped and records what was created
// and played.
class SpeechSounds : public ZemvaraSoundManager
{
public:
    struct Created
    {
        std::string name;
        bool threeD;
        bool streamed;
        bool deferred;
    };
    SoundBuffer* CreateSound(const char* name, DWORD, bool threeD, bool streamed, bool deferred) override
    {
        mCreated.push_back({name != nullptr ? name : "", threeD, streamed, deferred});
        mSounds.push_back(std::make_unique<PlayingSound>());
        return mSounds.back().get();
    }
    bool Play(SoundBuffer* sound, float volume, bool loop) override
    {
        if (auto* playing = dynamic_cast<PlayingSound*>(sound))
            playing->mDevice.mPlaying = true;
        mVolumes.push_back(volume);
        mLooped = mLooped || loop;
        return true;
    }
    std::vector<Created> mCreated;
    std::vector<float> mVolumes;
    bool mLooped = false;
    std::vector<std::unique_ptr<PlayingSound>> mSounds;
};

// The lines of a text box joined by blanks.
inline std::string BoxText(const VTextBtnBox* box)
{
    std::string text;
    for (int i = 0; box != nullptr && i < box->LineCount(); ++i) {
        const char* line = box->GetLine(i);
        text += (text.empty() ? "" : " ") + std::string(line != nullptr ? line : "");
    }
    return text;
}

// The layout has no fonts: each text box's first row gets one whose
// characters are all 0 wide, so that a wrapped text is one line.
inline void GiveTextBoxesFonts(VContainer& container)
{
    for (int i = 0; i < container.ChildCount(); ++i) {
        auto* child = dynamic_cast<VContainer*>(container.GetChild(i));
        if (child == nullptr)
            continue;
        if (auto* box = dynamic_cast<VTextBtnBox*>(child)) {
            if (auto* row = dynamic_cast<VButton*>(box->GetChild(0)))
                row->SetFont(new BitmapFont(nullptr), -1);
        }
        GiveTextBoxesFonts(*child);
    }
}

inline std::string FrontLayout()
{
    layouttable::Style noFont;
    noFont.font = "";
    fixtures::LayoutFile file;
    file.root = {"ProcessContainer", "Root", 0, 0, 640, 480, {},
                 {{"ProcessContainer", "MainMenu", 0, 0, 640, 480, {".set_attributes -VISIBLE"}, {}},
                  {"ProcessContainer", "ForcePlacement", 0, 0, 640, 480, {".set_attributes -VISIBLE"}, {}},
                  layouttable::BuildScreen(fixtures::MissionBriefScreen(), noFont),
                  layouttable::BuildScreen(fixtures::ForceConfigScreen(), noFont),
                  layouttable::BuildScreen(fixtures::EnterBriefingScreen(), noFont)}};
    for (size_t i = 2; i < file.root.children.size(); ++i)
        file.root.children[i].keywords.push_back(".set_attributes -VISIBLE");
    return fixtures::BuildLayout(file);
}

class Front : public paneltest::Battle
{
public:
    static constexpr float kInterfaceVolume = 50.0f;

    Front() : mSounds(new SpeechSounds)
    {
        GameApp& app = mWorld.mApp;
        app.mSoundManager = mSounds;
        mOptions->Get().mUISoundVolume = static_cast<int>(kInterfaceVolume);
        mLoaded = LoadInterface(FrontLayout());
        if (mLoaded)
            GiveTextBoxesFonts(Root());
        app.mState = kStateShell;
        app.mScreenSwitcher = new ScreenSwitcher;
        app.mScreenSwitcher->FindScreens();
    }
    ~Front()
    {
        GameApp& app = mWorld.mApp;
        // The screens give their speech back while the sounds still exist.
        delete app.mDisplay;
        app.mDisplay = nullptr;
        delete app.mScreenSwitcher;
        app.mScreenSwitcher = nullptr;
        app.mSoundManager = nullptr;
        delete mSounds;
    }

    ScreenSwitcher& Switcher() { return *mWorld.mApp.mScreenSwitcher; }
    VContainer& Root() { return *dynamic_cast<VContainer*>(mUi->mRoot); }
    template <typename T> T* Screen(const char* name) { return dynamic_cast<T*>(Root().FindChild(name)); }

    // A campaign of one scenario with the texts and speech files of its
    // pages, selected.
    Campaign& SetCampaign()
    {
        auto* campaign = new Campaign(String(""));
        Scenario scenario;
        const char* const texts[] = {"Ridge", "Briefing text", "Configuration text", "Placement text"};
        const char* const speech[] = {"name.wav", "brief.wav", "config.wav", "place.wav"};
        for (int i = 0; i < Scenario::kTextCount; ++i) {
            scenario.mBriefingText[i] = texts[i];
            scenario.mListText[i] = speech[i];
        }
        campaign->mScenarios.push_back(scenario);
        campaign->mScenarioCount = 1;
        campaign->mSide = 1;
        for (int32_t& lost : campaign->mCommanderLost)
            lost = Campaign::kNeverLost;
        mWorld.Rules().mCampaign = campaign;
        mWorld.Rules().mScenarioIndex = 0;
        return *campaign;
    }

    static void Press(VComponent& screen, VComponent* sender)
    {
        screen.HandleMessage(UIMessage(kUIPressed, 0, 0, sender));
    }
    static bool Activate(VComponent& screen, VComponent* sender)
    {
        return screen.HandleMessage(UIMessage(kUIActivated, 0, 0, sender));
    }
    static bool Key(VComponent& screen, int code) { return screen.OnChar(UIMessage(kUIChar, code, 0)); }

    SpeechSounds* mSounds;
    bool mLoaded = false;
};

} // namespace briefingtest
