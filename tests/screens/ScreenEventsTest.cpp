// The screens' listener writes the simulation's trace lines into the
// display's text panel, in white and in the line's own category (the panel
// filters by it); without a display the line goes nowhere.
#include <gtest/gtest.h>

#include <string>

#include "app/Display.h"
#include "app/GameApp.h"
#include "app/TextPanel.h"
#include "screens/ScreenEvents.h"

namespace {

class ScreenEventsTest : public ::testing::Test
{
protected:
    ScreenEventsTest() : mSavedApp(gGameApp), mDisplay(640, 480, 640, 480, false, false)
    {
        gGameApp = &mApp;
    }
    ~ScreenEventsTest() override
    {
        mApp.mDisplay = nullptr;
        gGameApp = mSavedApp;
    }

    GameApp* mSavedApp;
    GameApp mApp;
    Display mDisplay;
    ScreenEvents mEvents;
};

TEST_F(ScreenEventsTest, TextLinesReachThePanelInTheirCategory)
{
    mEvents.TextLine("before the display", 100);
    mApp.mDisplay = &mDisplay;
    TextPanel& panel = *mDisplay.mTextPanel;
    // Only lines up to category 100 show.
    panel.mMessageMode = 2;
    panel.mMessageLevel = 100;
    mEvents.TextLine("Playing Unit Engine Sound: vm_mti.wav", 100);
    mEvents.TextLine("Playing Actor Engine Sound: vm_sti.wav", 110);
    mEvents.TextLine("Commander effects disabled.", 0);

    ASSERT_EQ(panel.mLineCount, 2);
    EXPECT_EQ(std::string(panel.mLines.mData[0]), "Playing Unit Engine Sound: vm_mti.wav");
    EXPECT_EQ(std::string(panel.mLines.mData[1]), "Commander effects disabled.");
    EXPECT_EQ(panel.mColours.mData[0], 0xFFFFFFFFu);
    EXPECT_EQ(panel.mColours.mData[1], 0xFFFFFFFFu);
}

} // namespace
