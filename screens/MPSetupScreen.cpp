/*
 * Handles showing, input, hit tests, drawing and message redraws for a lobby screen, while the
 * derived class supplies the content through ShowMission, RefreshForceSlots and OnShown.
 * FinishLoad has to run first, as the rest works on the pointers it finds. HitTest and
 * DrawChildren both treat open lists as a top layer, through OpenListHit and DrawOpenListsOnTop,
 * so a derived screen with more columns has to extend both hooks.
 */
#include "screens/MPSetupScreen.h"

#include <cstdio>
#include <string>

#include "common/renderer/Renderer.h"
#include "game/GameMessages.h"
#include "game/RulesEngine.h"
#include "game/ScenarioFileName.h"
#include "platform/win32/FileSystem.h"
#include "ui/UIMessage.h"
#include "ui/VDropDownListBox.h"
#include "ui/VStaticText.h"
#include "ui/WidgetCalls.h"
#include "world/WorldAccess.h"

MPSetupScreen::MPSetupScreen() : mChat(nullptr), mMiniMapBmp(nullptr), mForceSlotText{}
{
}

MPSetupScreen::~MPSetupScreen() = default;

void MPSetupScreen::FinishLoad()
{
    ProcessContainer::FinishLoad();
    mChat = FindChild("Chat");
    mPlayers.Find(*this);
    mMiniMapBmp = FindChild("MiniMapBmp");
    for (int i = 0; i < mpsetup::kSlots; ++i)
        mForceSlotText[i] = FindChild(("ForceSlot" + std::to_string(i + 1) + "Text").c_str());
}

void MPSetupScreen::ShowMissionSummary(VComponent* mapSizeText, VComponent* playersText)
{
    if (WorldRules() == nullptr)
        return;
    const MissionDescriptor& mission = WorldRules()->mMission;
    // The old picture goes first, so a mission whose bitmap is missing shows none instead of the
    // previous mission's.
    if (mMiniMapBmp != nullptr)
        mMiniMapBmp->mSurface = nullptr;
    if (mission.mValid) {
        const String path = ScenarioFilePath(mission.mBriefingBitmap);
        if (mMiniMapBmp != nullptr && path.Length() > 0 && FileExistsResolved(path))
            mMiniMapBmp->mSurface = gRenderer.LoadBitmapSurface(path, 0);
        // Two ints need at most 11 characters each, so with " x " and the terminator 26 of the 48
        // are enough.
        char size[48];
        std::snprintf(size, sizeof size, "%d x %d", mission.mMapWidth, mission.mMapHeight);
        SetLabelText(mapSizeText, String(size));
        SetLabelText(playersText, String(std::to_string(mpsetup::HumanForceCount(mission)).c_str()));
    }
    for (int slot = 1; slot <= mpsetup::kSlots; ++slot) {
        VComponent* label = mForceSlotText[slot - 1];
        // Labels beyond the mission's forces are emptied, or they would keep names from a larger
        // mission shown before.
        if (!mission.mValid || slot > mission.mForceCount) {
            SetLabelText(label, String(""));
            continue;
        }
        SetLabelText(label, mission.GetForceName(slot));
        // The mission's team lists: no force exists before the mission loads.
        if (auto* text = dynamic_cast<VStaticText*>(label))
            text->mTextColor = mpsetup::ForceLabelColor(mission.mForceTeam[slot - 1], slot);
    }
}

void MPSetupScreen::Show(bool on)
{
    // Read before the base class changes the attribute; afterwards the switch from hidden to
    // visible could not be told from a repeated Show(true).
    const bool wasVisible = IsAttribute(kAttrVisible);
    ProcessContainer::Show(on);
    if (mChat != nullptr)
        mChat->Show(on);
    // Showing a screen that is already visible does not select a mission or fill the controls
    // again.
    if (on && !wasVisible)
        OnShown();
}

void MPSetupScreen::CloseOtherDropDowns(const VComponent* keep)
{
    mpsetup::CloseOthers(mPlayers.mDropDowns, keep);
}

bool MPSetupScreen::OnButtonDown(const UIMessage& msg)
{
    // The press reached the screen itself, so no list is kept.
    if (msg.param2 == 0)
        CloseOtherDropDowns(nullptr);
    return ProcessContainer::OnButtonDown(msg);
}

bool MPSetupScreen::OnChar(const UIMessage& msg)
{
    if (msg.type == kUIChar && msg.param1 == kKeyEscape) {
        mpsetup::SwitchToBrowser();
        return true;
    }
    return ProcessContainer::OnChar(msg);
}

VComponent* MPSetupScreen::HitTest(int x, int y)
{
    if (!IsAttribute(kAttrVisible) || IsAttribute(kAttrDragged))
        return nullptr;
    // Open lists are drawn on top of everything, so they take the press.
    if (VComponent* hit = OpenListHit(x, y))
        return hit;
    // The last entry of mZOrder is the topmost child, so the loop runs backwards and the first
    // child hit ends the search.
    for (int i = mZOrder.mCount - 1; i >= 0; --i) {
        VComponent* child = GetChild(mZOrder.mData[i]);
        if (VComponent* hit = child != nullptr ? child->HitTest(x, y) : nullptr)
            return CoveredHit(child, hit, x, y);
    }
    return ProcessContainer::HitTest(x, y);
}

VComponent* MPSetupScreen::CoveredHit(VComponent* child, VComponent* hit, int x, int y)
{
    return mpsetup::ColumnHitTest(mPlayers.mDropDowns, child, hit, x, y);
}

VComponent* MPSetupScreen::OpenListHit(int x, int y)
{
    return mpsetup::OpenListHit(mPlayers.mDropDowns, x, y);
}

void MPSetupScreen::BringToFront(VComponent*)
{
}

void MPSetupScreen::DrawChildren(Surface* target)
{
    if (!IsAttribute(kAttrVisible))
        return;
    // The children are painted first; painting the lists before them would let lower controls draw
    // over an open list.
    ProcessContainer::DrawChildren(target);
    DrawOpenListsOnTop(target);
}

void MPSetupScreen::DrawOpenListsOnTop(Surface* target)
{
    mpsetup::DrawColumnOnTop(mPlayers.mDropDowns, target);
}

void MPSetupScreen::HandleGameMessage(int kind, MessageArg* target, int number, MessageArg* a1, MessageArg* a2)
{
    // A hidden screen skips the redraw, and OnShown catches up when it is shown. The base class
    // gets the message either way.
    if (IsShownInHierarchy()) {
        switch (number) {
        case kMsgSelectMission:
            // A new mission changes which slots exist, so they are set up before the lists are
            // rebuilt and the selections made.
            ShowMission();
            mPlayers.Fill();
            RefreshForceSlots();
            break;
        case kMsgAddPlayer:
        case kMsgRemovePlayer:
        case kMsgSetForceSlot:
            // Item numbers depend on who is present, so the lists are rebuilt before anything is
            // selected in them.
            mPlayers.Fill();
            RefreshForceSlots();
            break;
        default:
            if (RefreshesOn(number))
                RefreshForceSlots();
            break;
        }
    }
    ProcessContainer::HandleGameMessage(kind, target, number, a1, a2);
}
