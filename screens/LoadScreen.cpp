/*
 * Shows a mission load as it runs: background, mission name, quotation, status line and a progress
 * bar. Show fills and lays out the widgets that FinishLoad found; from then on each load message
 * goes through HandleGameMessage to ShowStep, which adds a step, changes the status line and
 * presents a frame. DrawChildren turns the step count into the bar. The count lives in the
 * application's LoadProgress record, not in the screen, so the static helpers share it, and hiding
 * the screen sets it back to zero. Missing widgets, display or record are tolerated with null
 * checks and fallback values.
 */
#include "screens/LoadScreen.h"

#include <cmath>

#include "app/Display.h"
#include "app/GameApp.h"
#include "app/InputHandler.h"
#include "app/LoadProgress.h"
#include "common/renderer/Renderer.h"
#include "common/renderer/Surface.h"
#include "game/Campaign.h"
#include "game/GameMessages.h"
#include "game/RulesEngine.h"
#include "game/Sides.h"
#include "net/MultiplayerSession.h"
#include "screens/ComponentNames.h"
#include "screens/ScreenSwitcher.h"
#include "screens/UIManager.h"
#include "ui/VButton.h"
#include "ui/UIMessage.h"
#include "ui/VStaticText.h"
#include "ui/VTextBtnBox.h"
#include "ui/VTextComponent.h"
#include "ui/VUIManager.h"
#include "ui/WidgetCalls.h"
#include "world/WorldAccess.h"

namespace {

// Layout of the mission loading screen, as shares of the display height.
constexpr double kLoadingTextY = 0.65;
constexpr double kStatusBarY = 0.5625;
constexpr double kQuoteTextY = 0.76875;
constexpr double kQuoteNameY = 0.925;
// The author's line starts this share of the width right of the quote.
constexpr double kQuoteNameIndent = 0.04375;
// Where the bar goes without a status bar.
constexpr double kFallbackBarY = 0.6328125;

// Drops the fraction instead of rounding: the fallback bar height on a 480-line display is
// 0.6328125 x 480 = 303.75 and becomes 303.
int Cut(double value)
{
    return static_cast<int>(value);
}

} // namespace

// StatusTextFor searches by message, so the order of the rows does not matter, but each message
// needs its own row because the first match wins. The last row counts as a step like the others
// and empties the status line.
const LoadScreen::StatusStep LoadScreen::kStatusSteps[kStatusStepCount] = {
    {kMsgLoadStart, 6},  {kMsgLoadObjects, 7},  {kMsgLoadTerrain, 8},
    {kMsgPostLoad, 9},   {kMsgWorldLoaded, 10}, {kMsgTerrainChanged, 11},
    {kMsgUnitsLoaded, 12}, {kMsgCreateWeapons, 13}, {kMsgGameStart, kEmptyStatus},
};

int LoadScreen::StatusTextFor(int message)
{
    for (const StatusStep& step : kStatusSteps) {
        if (step.mMessage == message)
            return step.mMiscText;
    }
    return kNotAStep;
}

LoadScreen::LoadScreen()
    : mLoadingText(nullptr), mScreenNameText(nullptr), mStatusBar(nullptr), mQuoteText(nullptr), mQuoteName(nullptr)
{
}

LoadScreen::~LoadScreen() = default;

const String& LoadScreen::GetClassName() const
{
    return kTypeLoadScreen;
}

void LoadScreen::FinishLoad()
{
    VComponent::FinishLoad();
    mLoadingText = FindChild("LoadingText");
    mScreenNameText = FindChild("ScreenNameText");
    mStatusBar = FindChild("StatusBar");
    mQuoteText = Find<VTextBtnBox>("QuoteText");
    mQuoteName = FindChild("QuoteName");
}

const char* LoadScreen::BackgroundName()
{
    const RulesEngine* rules = WorldRules();
    if (rules != nullptr && rules->mSessionMode == kSessionNetworked)
        return "LoadMission-Multi.CVB";
    // Side 0 remains when neither a local force nor a screen switcher can tell the side, and it
    // selects the CH picture.
    int side = 0;
    if (rules != nullptr && rules->GetLocalForce() != nullptr)
        side = rules->GetLocalForceSide();
    else if (gGameApp != nullptr && gGameApp->mScreenSwitcher != nullptr)
        side = gGameApp->mScreenSwitcher->mSide;
    return side == kSideUS ? "LoadMission-US.CVB" : "LoadMission-CH.CVB";
}

void LoadScreen::Show(bool on)
{
    ProcessContainer::Show(on);
    // The steps go back to zero on hiding, so the next load starts with an empty bar. Nothing else
    // is undone: texts and picture stay until the next showing replaces them.
    if (!on) {
        ResetSteps();
        return;
    }
    // A background that cannot be loaded leaves the earlier picture.
    if (Surface* background = gRenderer.LoadBitmapSurface(BackgroundName(), 0))
        SetSurface(background);
    LayOut();
    SetLabelText(mScreenNameText, MissionName());
    if (mQuoteText != nullptr) {
        // Cleared first, so that without a rules engine no quotation of an earlier load remains.
        mQuoteText->Clear();
        if (WorldRules() != nullptr)
            mQuoteText->SetWrappedText(WorldRules()->mQuote);
    }
    if (mQuoteName != nullptr && WorldRules() != nullptr)
        SetLabelText(mQuoteName, WorldRules()->mQuoteSource);
}

void LoadScreen::LayOutStatusRows(VComponent* loadingText, double loadingTextY, VComponent* screenNameText,
                                  VComponent* statusBar)
{
    // Texts get the full display width and keep their own height. On a 640 x 480 display a status
    // bar 434 wide lands at x = (640 - 434) / 2 = 103 and y = 0.5625 x 480 = 270.
    int width = 0;
    int height = 0;
    DisplaySize(width, height);
    if (loadingText != nullptr) {
        loadingText->SetSize(width, loadingText->mHeight);
        loadingText->MoveTo(0, Cut(height * loadingTextY));
    }
    if (screenNameText != nullptr)
        screenNameText->SetSize(width, screenNameText->mHeight);
    if (statusBar != nullptr)
        statusBar->MoveTo((width - statusBar->mWidth) / 2, Cut(height * kStatusBarY));
}

void LoadScreen::LayOut()
{
    LayOutStatusRows(mLoadingText, kLoadingTextY, mScreenNameText, mStatusBar);
    int width = 0;
    int height = 0;
    DisplaySize(width, height);
    if (mQuoteText != nullptr) {
        // The quotation is moved before its author's line, which takes its x from the new
        // position. Without the quotation's widget the author's line stays where it was.
        mQuoteText->MoveTo((width - mQuoteText->mWidth) / 2, Cut(height * kQuoteTextY));
        if (mQuoteName != nullptr)
            mQuoteName->MoveTo(mQuoteText->mX + Cut(width * kQuoteNameIndent), Cut(height * kQuoteNameY));
    }
}

bool LoadScreen::HandleMessage(const UIMessage& msg)
{
    auto* ui = dynamic_cast<UIManager*>(VUIManager::Current());
    const VComponent* popup = ui != nullptr ? ui->mRootDialog : nullptr;
    // The explicit null test matters: with no pop-up open, a message without a sender would
    // otherwise equal the null pop-up and be taken for its answer.
    if (msg.type != kUIActivated || msg.sender == nullptr || msg.sender != popup)
        return ProcessContainer::HandleMessage(msg);
    // The pop-up of a network failure while loading: the session ends.
    const InputHandler* input = gGameApp != nullptr ? gGameApp->mInputHandler : nullptr;
    MultiplayerSession* session = gGameApp != nullptr ? gGameApp->mSession : nullptr;
    // The session is shut down only when the open question is the network failure; the answer to
    // another pop-up is consumed without effect on the session.
    if (input != nullptr && input->mFrontEndStatus == InputHandler::kNetworkFailureQuestion && session != nullptr)
        session->Shutdown();
    return true;
}

bool LoadScreen::OnChar(const UIMessage& msg)
{
    return SwallowEscape(msg);
}

void LoadScreen::DrawImage(Surface* target)
{
    DrawStretchedImage(*this, target);
}

// Has to match the destination rectangle of DrawStretchedImage, which ignores the component's own
// position and size. Without a picture only the component's fill is drawn, so the base's bounds
// apply.
RECT LoadScreen::PaintBounds() const
{
    if (mSurface == nullptr)
        return ProcessContainer::PaintBounds();
    int width = 0;
    int height = 0;
    DisplaySize(width, height);
    return RECT{0, 0, width, height};
}

void LoadScreen::DrawChildren(Surface* target)
{
    // Children come first, so the bar is painted over the status bar's frame and not under it.
    ProcessContainer::DrawChildren(target);
    // The bar goes with the screen's own picture, which is drawn live.
    if (!IsAttribute(kAttrVisible) || !PaintsExtras())
        return;
    // The total is the record's first value, or 8 without a record. Since StepsDone is 0 in that
    // case, the bar then has no columns.
    const int total = gGameApp != nullptr && gGameApp->mLoadProgress != nullptr ? gGameApp->mLoadProgress->mValues[0] : 8;
    DrawProgressBar(target, mStatusBar, StepsDone(), total);
}

void LoadScreen::HandleGameMessage(int kind, MessageArg* target, int number, MessageArg* a1, MessageArg* a2)
{
    // While another screen is current the message is neither counted nor passed to the children.
    if (!IsCurrentScreen(this))
        return;
    // The step is counted and presented before the children get the message, so the frame shows
    // the new status line ahead of their reaction.
    ShowStep(number);
    ProcessContainer::HandleGameMessage(kind, target, number, a1, a2);
}

void LoadScreen::ShowStep(int message)
{
    // Two negative values with different meanings: -2 leaves here without counting, while -1
    // counts as a step and fails the text >= 0 test below, which empties the line.
    const int text = StatusTextFor(message);
    if (text == kNotAStep)
        return;
    // Added before the frame is presented, so the bar in that frame already includes this step.
    AddStep(1.0f);
    if (text >= 0 && text < GameApp::kMiscTextCount && gGameApp != nullptr)
        SetLabelText(mLoadingText, gGameApp->mMiscTexts[text]);
    else
        SetLabelText(mLoadingText, String(""));
    // The player sees each step while the load goes on.
    if (gGameApp != nullptr && gGameApp->mDisplay != nullptr)
        gGameApp->mDisplay->Present();
}

// ---- shared by the loading screens ----

void LoadScreen::DrawStretchedImage(VComponent& screen, Surface* target)
{
    if (!screen.IsAttribute(kAttrVisible))
        return;
    if (screen.mSurface == nullptr) {
        screen.DrawFill(target);
        return;
    }
    if (target == nullptr)
        return;
    int width = 0;
    int height = 0;
    DisplaySize(width, height);
    // The whole picture is the source, so it is scaled separately in width and height and its
    // proportions follow the display's.
    const RECT source{0, 0, screen.mSurface->mWidth, screen.mSurface->mHeight};
    const RECT dest{0, 0, width, height};
    screen.mSurface->BlitFromRectToRect(&source, target, &dest, 0);
}

void LoadScreen::BarColumnColor(int column, int& red, int& green, int& blue)
{
    // Cut after the division: the last column is (39, 203, 29).
    red = Cut(142.0 - 103.0 * column / kBarLength);
    // Green stays fixed while red and blue fall with the column. The constants are doubles, so the
    // division keeps its fraction: column 0 gives (142, 203, 139) and column 211, halfway, gives
    // (90, 203, 84).
    green = 203;
    blue = Cut(139.0 - 110.0 * column / kBarLength);
}

void LoadScreen::DrawProgressBar(Surface* target, const VComponent* statusBar, float stepsDone, int totalSteps)
{
    // A total of zero would divide by zero, and a step count that is not finite cannot be
    // converted to a column count.
    if (target == nullptr || totalSteps <= 0 || !std::isfinite(stepsDone))
        return;
    int width = 0;
    int height = 0;
    DisplaySize(width, height);
    // The place without a status bar: on 640 x 480 this is x = (640 - 422) / 2 = 109, y = 303.
    int x = (width - kBarLength) / 2;
    int y = Cut(height * kFallbackBarY);
    if (statusBar != nullptr) {
        x = statusBar->mX + kBarInset;
        y = statusBar->mY + kBarInset;
    }
    // No limit of its own: more steps than the total run past 422 columns,
    // and columns off the target are skipped.
    const double length = static_cast<double>(stepsDone) / totalSteps * kBarLength;
    const double onTarget = static_cast<double>(target->mWidth) - x;
    // Compared while still doubles, so a huge step count is limited to the target's right edge
    // before the conversion to int. Four steps of eight give 4 / 8 x 422 = 211 columns.
    const int columns = length > onTarget ? Cut(onTarget) : Cut(length);
    for (int i = 0; i < columns; ++i) {
        const int left = x + i;
        // A bar that does not fit the target's height is left out whole, not clipped; at the sides
        // single columns drop out.
        if (left < 0 || left >= target->mWidth || y < 0 || y + kBarHeight > target->mHeight)
            continue;
        int red = 0;
        int green = 0;
        int blue = 0;
        BarColumnColor(i, red, green, blue);
        const RECT column{left, y, left + 1, y + kBarHeight};
        target->Fill(&column, target->ColorToValue(static_cast<uint8_t>(red), static_cast<uint8_t>(green),
                                                   static_cast<uint8_t>(blue), 0));
    }
}

bool LoadScreen::SwallowEscape(const UIMessage& msg)
{
    return msg.type == kUIChar && msg.param1 == kKeyEscape;
}

bool LoadScreen::IsCurrentScreen(const VComponent* screen)
{
    const ScreenSwitcher* switcher = gGameApp != nullptr ? gGameApp->mScreenSwitcher : nullptr;
    return switcher != nullptr && screen != nullptr && switcher->GetCurrentScreen() == screen;
}

String LoadScreen::MissionName()
{
    const RulesEngine* rules = WorldRules();
    if (rules == nullptr)
        return String("");
    // The networked case is tested first, so a campaign that is also present does not supply the
    // name there.
    if (rules->mSessionMode == kSessionNetworked)
        return rules->mMission.GetDisplayName();
    if (rules->mCampaign != nullptr)
        return rules->mCampaign->GetScenario(rules->mScenarioIndex).mBriefingText[0];
    return String("");
}

void LoadScreen::DisplaySize(int& width, int& height)
{
    // The fallback size keeps layout and drawing computable before a display exists.
    const Display* display = gGameApp != nullptr ? gGameApp->mDisplay : nullptr;
    width = display != nullptr ? display->mWidth : 640;
    height = display != nullptr ? display->mHeight : 480;
}

float LoadScreen::StepsDone()
{
    const LoadProgress* progress = gGameApp != nullptr ? gGameApp->mLoadProgress : nullptr;
    return progress != nullptr ? progress->mStepCount : 0.0f;
}

// Steps are fractional, so a caller can move the bar by part of a step. Without the record the
// call does nothing.
void LoadScreen::AddStep(float steps)
{
    if (gGameApp != nullptr && gGameApp->mLoadProgress != nullptr)
        gGameApp->mLoadProgress->mStepCount += steps;
}

void LoadScreen::StepAndPresent(float steps)
{
    AddStep(steps);
    if (gGameApp != nullptr && gGameApp->mDisplay != nullptr)
        gGameApp->mDisplay->PresentStep();
}

void LoadScreen::ResetSteps()
{
    // Only the count is cleared; the total in mValues stays as it is.
    if (gGameApp != nullptr && gGameApp->mLoadProgress != nullptr)
        gGameApp->mLoadProgress->mStepCount = 0.0f;
}
