// The slider: value and fraction, the geometry it makes for itself, clicks
// on the track, the arrow buttons and dragging the thumb.
#include <gtest/gtest.h>

#include "UITestSupport.h"
#include "ui/VSlider.h"

namespace {

using namespace ui_test;

// Builds a fresh slider for each case and counts the value messages its parent receives. The
// numbers expected below all follow from the default geometry of Make.
class SliderTest : public UITest
{
protected:
    // A horizontal scroll bar "S" of 100 x 16 at (100, 100), range 0-10.
    VSlider* Make(const std::string& extra = "", const char* geometry = "100 100 100 16")
    {
        // Lets a test call Make twice. The components of the earlier layout go with their root, so
        // a slider pointer from before must not be used again.
        mManager->DeleteRoot();
        EXPECT_TRUE(Load(std::string("RecordingContainer Root 0 0 640 480\n"
                                     "VSlider S ") +
                         geometry +
                         "\n"
                         ".set_range 0 10\n"
                         ".set_scrollbar\n"
                         ".set_increment 2\n"
                         ".set_page_size 3\n" +
                         extra + "}\n}\n"));
        // A starting value set through extra may already have sent messages; they must not enter
        // the counts.
        Journal().clear();
        return FindAs<VSlider>("S");
    }
    // Counts the value messages of S to Root alone; presses and other messages in the journal do
    // not disturb it.
    int ValueChanges() const
    {
        int n = 0;
        for (const std::string& m : MessagesSeen())
            n += m == "Root:16:S";
        return n;
    }
};

// The value is the fraction of the range, rounded with halves going up: 0.25 of 10 is 2.5 and
// gives 3, while 0.549 gives 5.
TEST_F(SliderTest, ValueAndFraction)
{
    VSlider* slider = Make();
    struct Case
    {
        float fraction;
        int value;
    };
    const Case cases[] = {{0.25f, 3}, {0.24f, 2}, {0.0f, 0}, {1.0f, 10}, {0.55f, 6}, {0.549f, 5}};
    for (const Case& c : cases) {
        // Written straight into the field, which sends no message. So the two changes counted
        // below come from the two SetValue calls, both held to the range.
        slider->mFraction = c.fraction;
        EXPECT_EQ(slider->GetValue(), c.value) << c.fraction;
    }
    slider->SetValue(12);
    EXPECT_EQ(slider->GetValue(), 10);
    slider->SetValue(-3);
    EXPECT_EQ(slider->GetValue(), 0);
    EXPECT_EQ(ValueChanges(), 2);

    // An empty range has no length to divide by: the fraction is held at 0 and the value is the
    // one bound, 4.
    slider->mMin = slider->mMax = 4;
    slider->SetFraction(9);
    EXPECT_EQ(slider->mFraction, 0.0f);
    EXPECT_EQ(slider->GetValue(), 4);
}

// Arrows and thumb are squares of the bar's thickness, 16, so the second arrow starts at 100 - 16
// = 84. The segment is the path of the thumb's centre, from 16 + 8 = 24 to 84 - 8 = 76. The track
// is the same path in screen coordinates, hence 124.
TEST_F(SliderTest, ScrollBarMakesArrowsThumbAndTrack)
{
    VSlider* slider = Make();
    ASSERT_TRUE(slider->mPrevious && slider->mNext && slider->mThumb);
    EXPECT_EQ(slider->mPrevious->mRelX, 0);
    EXPECT_EQ(slider->mNext->mRelX, 84);
    EXPECT_EQ(slider->mNext->mWidth, 16);
    EXPECT_EQ(slider->mNext->mText, "+");
    EXPECT_EQ(slider->mPrevious->mText, "-");
    EXPECT_EQ(slider->mThumb->mRelX, 16);
    EXPECT_EQ(slider->mThumb->mWidth, 16);
    EXPECT_EQ(slider->mSegX1, 24);
    EXPECT_EQ(slider->mSegX2, 76);
    EXPECT_EQ(slider->mSegY1, 8);
    EXPECT_EQ(slider->mTrackX1, 124);
    EXPECT_EQ(slider->mTrackY1, 108);
    EXPECT_TRUE(slider->mThumb->IsAttribute(kAttrDraggable | kAttrDragObeysParent));

    VSlider* vertical = Make("", "100 100 16 100");
    EXPECT_TRUE(vertical->IsVertical());
    EXPECT_EQ(vertical->mNext->mRelY, 84);
    EXPECT_EQ(vertical->mThumb->mRelY, 16);
    EXPECT_EQ(vertical->mSegY1, 24);
    EXPECT_EQ(vertical->mSegY2, 76);
    EXPECT_EQ(vertical->mSegX1, 8);
}

TEST_F(SliderTest, MiddleValuePutsTheThumbInTheMiddle)
{
    VSlider* slider = Make();
    slider->SetValue(5);
    // Half the thumb's side is added to get its centre: 5 of 10 is half of the 52 pixels from 124,
    // so 150.
    EXPECT_EQ(slider->mThumb->mX + 8, 150);
    EXPECT_EQ(slider->mThumb->mY + 8, 108);
    slider->SetValue(10);
    EXPECT_EQ(slider->mThumb->mX + 8, 176);
}

TEST_F(SliderTest, TrackClicksStepByThePageFromTheValueBefore)
{
    VSlider* slider = Make();
    // This point stands for the value 5, but a click on the track moves by one page only, from 0
    // to 3.
    mManager->Mouse(WM_LBUTTONDOWN, 150, 108);
    EXPECT_EQ(slider->GetValue(), 3);
    mManager->Mouse(WM_LBUTTONUP, 150, 108);
    // At value 3 the thumb has moved right of x = 125, so this press hits the free track before it
    // and steps back.
    mManager->Mouse(WM_LBUTTONDOWN, 125, 108);
    EXPECT_EQ(slider->GetValue(), 0);
    mManager->Mouse(WM_LBUTTONUP, 125, 108);
    EXPECT_EQ(ValueChanges(), 2);
    slider->Enable(false);
    // Called directly, so it is the slider's own refusal that is tested, not the manager's choice
    // of target.
    EXPECT_FALSE(slider->OnButtonDown(UIMessage(kUIDown, UIMessage::PackPoint(150, 108), 0)));
}

TEST_F(SliderTest, ArrowsStepByTheIncrement)
{
    // The arrows cover x 100 to 115 and 184 to 199. One step down and two up give 4 - 2 + 2 + 2 =
    // 6.
    VSlider* slider = Make(".set_slider_value 4\n");
    mManager->Mouse(WM_LBUTTONDOWN, 105, 105);
    mManager->Mouse(WM_LBUTTONUP, 105, 105);
    EXPECT_EQ(slider->GetValue(), 2);
    mManager->Mouse(WM_LBUTTONDOWN, 190, 105);
    mManager->Mouse(WM_LBUTTONUP, 190, 105);
    mManager->Mouse(WM_LBUTTONDOWN, 190, 105);
    mManager->Mouse(WM_LBUTTONUP, 190, 105);
    EXPECT_EQ(slider->GetValue(), 6);
    EXPECT_EQ(ValueChanges(), 3);
}

TEST_F(SliderTest, DraggingTheThumbFollowsTheTrack)
{
    VSlider* slider = Make();
    VComponent* thumb = slider->mThumb;
    EXPECT_EQ(thumb->mX, 116);
    mManager->Mouse(WM_LBUTTONDOWN, 120, 105);
    ASSERT_EQ(mManager->GetRoleComponent(0), thumb);
    // The thumb's centre goes to the pointer, whatever part of it was grabbed: 160 - 8 = 152. The
    // value follows from (160 - 124) / 52 = 0.69, rounded to 7.
    mManager->Mouse(WM_MOUSEMOVE, 160, 130);
    EXPECT_EQ(thumb->mX, 152);
    EXPECT_EQ(thumb->mY, 100) << "the thumb stays on the track";
    EXPECT_EQ(slider->GetValue(), 7);
    // Past either end the centre stops at 176 or 124, so the thumb's left edge stays within 116 to
    // 168.
    mManager->Mouse(WM_MOUSEMOVE, 300, 0);
    EXPECT_EQ(thumb->mX, 168);
    EXPECT_EQ(slider->GetValue(), 10);
    mManager->Mouse(WM_MOUSEMOVE, 0, 0);
    EXPECT_EQ(thumb->mX, 116);
    mManager->Mouse(WM_LBUTTONUP, 0, 0);
    // One message for each of the three moves; the press and the release add none.
    EXPECT_EQ(ValueChanges(), 3);
    float x = 0.0f;
    float y = 0.0f;
    // Without a child, the last accepted position comes back instead of the 5 passed in.
    slider->ConstrainChildMove(nullptr, 5, 5, x, y);
    EXPECT_EQ(x, slider->mLastMoveX);
}

TEST_F(SliderTest, MovingTheSliderMovesItsTrack)
{
    VSlider* slider = Make();
    slider->MoveBy(10, 20, false);
    // The track is kept in screen coordinates, so a move has to shift it along with the children,
    // or clicks would be measured against the old place.
    EXPECT_EQ(slider->mTrackX1, 134);
    EXPECT_EQ(slider->mTrackY2, 128);
    EXPECT_EQ(slider->mThumb->mX, 126);
    auto target = MakeSurface(640, 480);
    slider->Draw(target.get());
    // x = 150 is clear of the thumb, which now covers 126 to 141, and of both arrows. y = 125 is
    // three pixels above the track's centre line, so the fill must have some thickness.
    EXPECT_EQ(Pixel(*target, 150, 125), RawPixel(0x323232)) << "the track is filled";
}

} // namespace
