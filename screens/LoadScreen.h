// The mission loading screen (screen 10): shown by the application before a
// battle while the load messages are worked off, in single-player and
// networked games alike. It shows the side's background, the mission's
// name, a status line per loading step, a progress bar over the eight steps
// of a mission load and the quotation the rules engine picked.
//
// The static operations are the parts every loading screen shares (the
// briefing loading screens use them too): the stretched background, the
// progress bar, Escape that does nothing and game messages only while the
// screen is the current one.
#pragma once

#include "core/String.h"
#include "screens/ProcessContainer.h"

class Surface;
class VTextBtnBox;

class LoadScreen : public ProcessContainer
{
public:
    // The progress bar: 422 one-pixel columns, 22 pixels high, 6 pixels in
    // from the status bar's corner.
    static constexpr int kBarLength = 422;
    static constexpr int kBarHeight = 22;
    static constexpr int kBarInset = 6;
    // No status line: the message is not a loading step.
    static constexpr int kNotAStep = -2;
    // A step that empties the status line.
    static constexpr int kEmptyStatus = -1;

    // One row of the loading steps: a game message and the index into
    // GameApp::mMiscTexts of its status line (kEmptyStatus: empty).
    struct StatusStep
    {
        int mMessage;
        int mMiscText;
    };
    static constexpr int kStatusStepCount = 9;
    static const StatusStep kStatusSteps[kStatusStepCount];
    // The status line's index for a message, kNotAStep when it is no step.
    static int StatusTextFor(int message);

    LoadScreen();
    ~LoadScreen() override;

    const String& GetClassName() const override;
    void FinishLoad() override;
    void Show(bool on) override;
    bool HandleMessage(const UIMessage& msg) override;
    bool OnChar(const UIMessage& msg) override;
    void DrawImage(Surface* target) override;
    void DrawChildren(Surface* target) override;
    // The picture is stretched over the whole display.
    RECT PaintBounds() const override;
    // Counts the loading steps and presents a frame after each, then passes
    // the message to the children; only while this is the current screen.
    void HandleGameMessage(int kind, MessageArg* target, int number, MessageArg* a1, MessageArg* a2) override;

    // ---- shared by the loading screens ----
    // The picture stretched over the whole display; without a picture the
    // component's fill.
    static void DrawStretchedImage(VComponent& screen, Surface* target);
    // The bar of stepsDone / totalSteps x 422 columns, shaded from pale to
    // deep green, at the status bar's corner + 6 (without a status bar
    // centred at 0.6328125 of the display height). Columns outside the
    // target are not drawn.
    static void DrawProgressBar(Surface* target, const VComponent* statusBar, float stepsDone, int totalSteps);
    // The colour of column i of the bar, as red, green and blue.
    static void BarColumnColor(int column, int& red, int& green, int& blue);
    // Escape (kUIChar 27) is swallowed; every other message is refused.
    static bool SwallowEscape(const UIMessage& msg);
    // The screen is the screen switcher's current screen.
    static bool IsCurrentScreen(const VComponent* screen);
    // The mission's name for "ScreenNameText": networked the mission
    // descriptor's display name, else the campaign's selected scenario's
    // name, else empty.
    static String MissionName();
    // The display's width and height (640 x 480 without a display).
    static void DisplaySize(int& width, int& height);
    // The rows every loading screen places alike: the status line and the
    // mission's name as wide as the display, the status line at loadingTextY
    // of its height, the status bar centred at 0.5625 of it. Nulls are
    // skipped.
    static void LayOutStatusRows(VComponent* loadingText, double loadingTextY, VComponent* screenNameText,
                                 VComponent* statusBar);
    // The loading-progress record's steps done (0 without the record).
    static float StepsDone();
    static void AddStep(float steps);
    // Steps of a load the player watches: the steps, then a frame.
    static void StepAndPresent(float steps);
    static void ResetSteps();

    // The background of a load: "LoadMission-Multi.CVB" networked, else by
    // the local force's side (the screen switcher's without a local force):
    // side 1 "LoadMission-US.CVB", any other "LoadMission-CH.CVB".
    static const char* BackgroundName();

    VComponent* mLoadingText;
    VComponent* mScreenNameText;
    VComponent* mStatusBar;
    VTextBtnBox* mQuoteText;
    VComponent* mQuoteName;

private:
    void LayOut();
    void ShowStep(int message);
};
