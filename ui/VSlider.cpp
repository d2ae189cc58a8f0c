/*
 * Keeps a slider's position as mFraction, from 0 to 1 along a straight track, and derives both the
 * integer value and the thumb's place from it. Drags reach StepToPoint through ConstrainChildMove;
 * arrow clicks, track clicks and outside callers go through SetValue, which sets the fraction,
 * lets Reanchor place the thumb and tells the parent. The segment holds the track's ends relative
 * to the slider, while the track fields hold the same ends offset by mX and mY, so they must be
 * refreshed whenever the slider moves.
 */
#include "ui/VSlider.h"

#include <cmath>
#include <ostream>

#include "common/renderer/FontManager.h"
#include "core/Parser.h"
#include "ui/LayoutDump.h"
#include "ui/LayoutLine.h"
#include "ui/VButton.h"
#include "ui/VUIManager.h"

VSlider::VSlider()
    : mThumb(nullptr), mPrevious(nullptr), mNext(nullptr), mColor1(0), mColor2(0xFFFFFF), mSegX1(0), mSegY1(0),
      mSegX2(0), mSegY2(0), mTrackX1(0), mTrackY1(0), mTrackX2(0), mTrackY2(0), mTrackDX(0), mTrackDY(0),
      mThumbHalfWidth(0), mThumbHalfHeight(0), mFraction(0.0f), mTrackLengthSquared(1), mMin(0), mMax(0),
      mIncrement(1), mPageSize(1), mLastMoveX(0.0f), mLastMoveY(0.0f), mHasArrows(false)
{
}

VSlider::~VSlider() = default;

const String& VSlider::GetClassName() const
{
    static const String kName("VSlider");
    return kName;
}

// A segment start of -1 means "not given": FinishLoad then works the segment out from the slider's
// size.
bool VSlider::SetDefaultAttributes()
{
    VContainer::SetDefaultAttributes();
    mSegX1 = mSegY1 = mSegX2 = mSegY2 = -1;
    SetAttribute(kAttrClipChildren | kAttrOpaque | kAttrEnabled, true);
    return true;
}

// Builds one arrow button and hands it to the container. The name matters, because HandleMessage
// tells the two arrows apart by it.
VButton* VSlider::MakeArrow(const char* name, const char* label, int x, int y, int w, int h)
{
    VButton* arrow = new VButton();
    arrow->SetDefaultAttributes();
    arrow->mName = name;
    arrow->SetText(String(label));
    VUIManager* manager = Manager();
    if (FontManager* fonts = manager ? manager->GetFontManager() : nullptr)
        arrow->SetFont(fonts->Get(0), 0);
    arrow->mRelX = x;
    arrow->mRelY = y;
    arrow->SetSize(w, h);
    arrow->FinishLoad();
    arrow->Show(true);
    // A negative result means the container did not take the button, so it is still ours to
    // delete.
    if (AddChild(arrow) < 0) {
        delete arrow;
        return nullptr;
    }
    return arrow;
}

void VSlider::CreateThumb(int x, int y, int w, int h)
{
    VComponent* thumb = new VComponent();
    thumb->SetDefaultAttributes();
    thumb->mName = "Thumb";
    thumb->mRelX = x;
    thumb->mRelY = y;
    // These attributes let the user drag the thumb while each step goes through
    // ConstrainChildMove, which keeps it on the track.
    thumb->SetAttribute(kAttrDraggable | kAttrDragObeysParent, true);
    thumb->SetSize(w, h);
    // Halves round down, so a width of 15 gives 7. They convert between the thumb's centre, which
    // follows the track, and its top left corner, which is what gets moved.
    mThumbHalfWidth = w / 2;
    mThumbHalfHeight = h / 2;
    if (AddChild(thumb) < 0) {
        delete thumb;
        return;
    }
    mThumb = thumb;
}

void VSlider::CreatePrevious(int x, int y, int w, int h)
{
    if (!mPrevious)
        mPrevious = MakeArrow("Previous", "-", x, y, w, h);
}

void VSlider::CreateNext(int x, int y, int w, int h)
{
    if (!mNext)
        mNext = MakeArrow("Next", "+", x, y, w, h);
}

// Completes whatever the layout left out: children already present are bound first, and only the
// missing ones are created. The thumb must exist before the default segment is computed, because
// that uses its half sizes.
void VSlider::FinishLoad()
{
    VComponent::FinishLoad();
    if (!mThumb)
        mThumb = FindChild("Thumb");
    if (!mPrevious)
        mPrevious = FindOptional<VButton>("Previous");
    if (!mNext)
        mNext = FindOptional<VButton>("Next");
    const bool vertical = IsVertical();
    int arrow = 0;
    if (mHasArrows) {
        // Arrows are squares as wide as the slider's short side. A horizontal slider of 200 by 20
        // gets them at x 0 and x 180, and its thumb starts at x 20.
        arrow = vertical ? mWidth : mHeight;
        if (!FindChild("Previous"))
            CreatePrevious(0, 0, arrow, arrow);
        if (!FindChild("Next")) {
            if (vertical)
                CreateNext(0, mHeight - mWidth, arrow, arrow);
            else
                CreateNext(mWidth - mHeight, 0, arrow, arrow);
        }
    }
    if (!mThumb) {
        const int side = vertical ? mWidth : mHeight;
        if (vertical)
            CreateThumb(0, arrow, side, side);
        else
            CreateThumb(arrow, 0, side, side);
    }
    // The segment is the path of the thumb's centre, so it is drawn in by half a thumb and by the
    // arrow at both ends. In the 200 by 20 case with arrows it runs from (30, 10) to (170, 10);
    // without arrows, from (10, 10) to (190, 10).
    if (mSegX1 == -1) {
        const int hw = mThumbHalfWidth;
        const int hh = mThumbHalfHeight;
        if (vertical)
            SetSegment(hw, arrow + hh, hw, mHeight - hh - arrow);
        else
            SetSegment(arrow + hw, hh, mWidth - hw - arrow, hh);
    }
}

// Must follow any change of the track ends, as StepToPoint relies on these derived values.
void VSlider::RecomputeTrack()
{
    mTrackDX = mTrackX2 - mTrackX1;
    mTrackDY = mTrackY2 - mTrackY1;
    // Squared in 64 bits because a length above 46340 would overflow an int. The lower limit of 1
    // keeps StepToPoint from dividing by zero on a track of no length.
    const int64_t squared = static_cast<int64_t>(mTrackDX) * mTrackDX + static_cast<int64_t>(mTrackDY) * mTrackDY;
    mTrackLengthSquared = squared <= 0 ? 1 : (squared > INT32_MAX ? INT32_MAX : static_cast<int>(squared));
}

void VSlider::SetSegment(int x1, int y1, int x2, int y2)
{
    mSegX1 = x1;
    mSegY1 = y1;
    mSegX2 = x2;
    mSegY2 = y2;
    mTrackX1 = mX + x1;
    mTrackY1 = mY + y1;
    mTrackX2 = mX + x2;
    mTrackY2 = mY + y2;
    RecomputeTrack();
}

// Shifts the track by the distance the slider really moved, measured around the base call, so the
// two stay together even if the base moves it by less than asked.
void VSlider::MoveBy(int dx, int dy, bool redraw)
{
    const int oldX = mX;
    const int oldY = mY;
    VContainer::MoveBy(dx, dy, redraw);
    const int madeX = mX - oldX;
    const int madeY = mY - oldY;
    mTrackX1 += madeX;
    mTrackX2 += madeX;
    mTrackY1 += madeY;
    mTrackY2 += madeY;
    RecomputeTrack();
    Invalidate();
}

// Rebuilds the track from the segment once the base has settled mX and mY, then puts the thumb
// where mFraction says. With the slider at the origin, a track from x 30 to x 170 and a fraction
// of 0.25, the centre is 30 + 35 = 65 and a thumb of half width 10 goes to x 55.
void VSlider::Reanchor(bool fromParent)
{
    VContainer::Reanchor(fromParent);
    mTrackX1 = mX + mSegX1;
    mTrackY1 = mY + mSegY1;
    mTrackX2 = mX + mSegX2;
    mTrackY2 = mY + mSegY2;
    RecomputeTrack();
    if (mThumb) {
        const int centreX = mTrackX1 + VContainer::TruncateStep(static_cast<float>(mTrackDX) * mFraction);
        const int centreY = mTrackY1 + VContainer::TruncateStep(mFraction * static_cast<float>(mTrackDY));
        mThumb->MoveTo(centreX - mThumbHalfWidth, centreY - mThumbHalfHeight, false);
    }
}

bool VSlider::HandleMessage(const UIMessage& msg)
{
    // A dragged thumb has already updated mFraction through StepToPoint, so all that is left is to
    // tell the parent about the new value.
    if (msg.type == kUIMoved) {
        if (mParent)
            mParent->HandleMessage(UIMessage(kUIValueChanged, 0, 0, this));
        return true;
    }
    if (msg.type == kUIActivated && msg.sender) {
        if (msg.sender->mName == "Previous") {
            // SetValue limits the result to the range and notifies the parent itself, so nothing
            // more is sent here.
            SetValue(GetValue() - mIncrement);
            return true;
        }
        if (msg.sender->mName == "Next") {
            SetValue(GetValue() + mIncrement);
            return true;
        }
    }
    return VContainer::HandleMessage(msg);
}

// Projects the point onto the track and returns the step that brings the thumb there from its
// present place. It also changes mFraction, so calling it is not a mere query. For a track from
// (30, 10) to (170, 10) and the point (100, 14), along is 70 * 140 = 9800, divided by 19600 gives
// 0.5, and the 4 pixels sideways count for nothing. The centre becomes x 100, so a thumb of half
// width 10 now at x 55 gets a step of 35.
void VSlider::StepToPoint(int x, int y, float& outX, float& outY)
{
    const int64_t along = (static_cast<int64_t>(x) - mTrackX1) * mTrackDX +
                          (static_cast<int64_t>(y) - mTrackY1) * mTrackDY;
    float fraction = static_cast<float>(along) / static_cast<float>(mTrackLengthSquared);
    // Written as a negated test so that a NaN would end up at 0 along with negative values. Points
    // beyond either end stick to that end.
    if (!(fraction >= 0.0f))
        fraction = 0.0f;
    if (fraction > 1.0f)
        fraction = 1.0f;
    mFraction = fraction;
    const int centreX = mTrackX1 + VContainer::TruncateStep(static_cast<float>(mTrackDX) * mFraction);
    const int centreY = mTrackY1 + VContainer::TruncateStep(mFraction * static_cast<float>(mTrackDY));
    const int thumbX = mThumb ? mThumb->mX : 0;
    const int thumbY = mThumb ? mThumb->mY : 0;
    outX = static_cast<float>(centreX - mThumbHalfWidth - thumbX);
    outY = static_cast<float>(centreY - mThumbHalfHeight - thumbY);
    mLastMoveX = outX;
    mLastMoveY = outY;
}

void VSlider::ConstrainChildMove(VComponent* child, int x, int y, float& outX, float& outY)
{
    // Without a child the last step is repeated and the fraction stays untouched.
    if (!child) {
        outX = mLastMoveX;
        outY = mLastMoveY;
        return;
    }
    StepToPoint(x, y, outX, outY);
}

bool VSlider::OnButtonDown(const UIMessage& msg)
{
    if (!IsAttribute(kAttrEnabled))
        return false;
    VComponent::OnButtonDown(msg);
    // Read before StepToPoint, which overwrites mFraction with the clicked position.
    const int before = GetValue();
    float stepX = 0.0f;
    float stepY = 0.0f;
    StepToPoint(msg.MouseX(), msg.MouseY(), stepX, stepY);
    // Only the direction of the step is used; the thumb moves by a page, not to the click. With
    // value 25 and page size 10, a click beyond the thumb gives 35 and one before it gives 15.
    // SetValue then replaces the fraction left by StepToPoint.
    const bool forward = stepX >= 0.0f && stepY >= 0.0f;
    SetValue(forward ? before + mPageSize : before - mPageSize);
    return true;
}

VComponent* VSlider::HitTest(int x, int y)
{
    return VContainer::HitTest(x, y);
}

void VSlider::DrawImage(Surface* target)
{
    VComponent::DrawImage(target);
}

void VSlider::DrawFill(Surface* target)
{
    if (mNoBackground)
        return;
    FillOwnRect(target, 0x323232, true);
}

int VSlider::GetValue() const
{
    const float v = static_cast<float>(mMax - mMin) * mFraction + static_cast<float>(mMin);
    const float up = std::ceil(v);
    // For positive values halves go up: 2.5 gives 3, while 2.4 is 0.6 below its ceiling and is cut
    // to 2.
    const float chosen = up - v <= 0.5f ? up : std::trunc(v);
    // NaN is the one value unequal to itself; it falls back to the minimum.
    if (!(chosen == chosen))
        return mMin;
    // 2147483520 is the largest float below 2 to the 31st. Limiting here keeps the cast from
    // receiving a value an int can't hold, which would be undefined.
    if (chosen >= 2147483520.0f)
        return INT32_MAX;
    if (chosen <= -2147483520.0f)
        return INT32_MIN;
    return static_cast<int>(chosen);
}

// Sets the position without moving the thumb or telling anyone, which suits loading. The value is
// first limited to the range, so mMin and mMax must be set beforehand: 50 in 0 to 200 gives 0.25.
void VSlider::SetFraction(int value)
{
    if (value < mMin)
        value = mMin;
    if (value > mMax)
        value = mMax;
    // Taken in 64 bits, since a range from a large negative to a large positive number doesn't fit
    // an int. An empty range would divide by zero, so it yields fraction 0.
    const int64_t range = static_cast<int64_t>(mMax) - mMin;
    if (range == 0) {
        mFraction = 0.0f;
        return;
    }
    float fraction = static_cast<float>(static_cast<int64_t>(value) - mMin) / static_cast<float>(range);
    if (!(fraction >= 0.0f))
        fraction = 0.0f;
    if (fraction > 1.0f)
        fraction = 1.0f;
    mFraction = fraction;
}

// The parent is told last, when value and thumb agree. The message goes out even if the value did
// not change, so a parent that answers it with an unconditional SetValue would recurse without
// end.
void VSlider::SetValue(int value)
{
    SetFraction(value);
    Reanchor(true);
    Invalidate();
    if (mParent)
        mParent->HandleMessage(UIMessage(kUIValueChanged, 0, 0, this));
}

// The fields carry no names, so their order is the format and has to match Read exactly. The
// position is stored as the integer value, so a thumb dragged between two values comes back on the
// rounded one.
void VSlider::Save(std::ostream& out)
{
    VContainer::Save(out);
    LayoutDump::WriteInt(out, mMin);
    LayoutDump::WriteInt(out, mMax);
    LayoutDump::WriteInt(out, GetValue());
    LayoutDump::WriteInt(out, mSegX1);
    LayoutDump::WriteInt(out, mSegY1);
    LayoutDump::WriteInt(out, mSegX2);
    LayoutDump::WriteInt(out, mSegY2);
    LayoutDump::WriteInt(out, mThumbHalfWidth);
    LayoutDump::WriteInt(out, mThumbHalfHeight);
    LayoutDump::WriteInt(out, mHasArrows ? 1 : 0);
    LayoutDump::WriteInt(out, mIncrement);
    LayoutDump::WriteInt(out, mPageSize);
    LayoutDump::WriteColor(out, mColor1);
    LayoutDump::WriteColor(out, mColor2);
}

void VSlider::Read(Parser& parser)
{
    VContainer::Read(parser);
    mMin = LayoutDump::ReadInt(parser);
    mMax = LayoutDump::ReadInt(parser);
    // Has to be consumed at this place in the stream, but is applied near the end through
    // SetFraction.
    const int value = LayoutDump::ReadInt(parser);
    mSegX1 = LayoutLine::ClampCoordinate(LayoutDump::ReadInt(parser));
    mSegY1 = LayoutLine::ClampCoordinate(LayoutDump::ReadInt(parser));
    mSegX2 = LayoutLine::ClampCoordinate(LayoutDump::ReadInt(parser));
    mSegY2 = LayoutLine::ClampCoordinate(LayoutDump::ReadInt(parser));
    mThumbHalfWidth = LayoutLine::ClampCoordinate(LayoutDump::ReadInt(parser));
    mThumbHalfHeight = LayoutLine::ClampCoordinate(LayoutDump::ReadInt(parser));
    mHasArrows = LayoutDump::ReadFlag(parser);
    mIncrement = LayoutDump::ReadInt(parser);
    mPageSize = LayoutDump::ReadInt(parser);
    mColor1 = LayoutDump::ReadColor(parser);
    mColor2 = LayoutDump::ReadColor(parser);
    // The dump holds no pointers, so the parts are found again by name among the children the base
    // call has read. FinishLoad then creates those still missing.
    mThumb = FindChild("Thumb");
    mPrevious = FindOptional<VButton>("Previous");
    mNext = FindOptional<VButton>("Next");
    SetFraction(value);
    FinishLoad();
}

bool VSlider::ParseKeyword(const String& text, int memberIndex, int reserved)
{
    if (VComponent::ParseKeyword(text, memberIndex, reserved))
        return true;
    LayoutLine line(text);
    if (!line.Next())
        return false;
    if (line.Is("set_range")) {
        mMin = line.ReadInt();
        mMax = line.ReadInt();
        return true;
    }
    if (line.Is("set_slider_value")) {
        // Limited by the range known at this moment, so set_range has to come first in the layout;
        // with the initial range of 0 to 0 the position would end up at 0.
        SetFraction(line.ReadInt());
        return true;
    }
    if (line.Is("set_increment")) {
        mIncrement = line.ReadInt();
        return true;
    }
    if (line.Is("set_page_size")) {
        mPageSize = line.ReadInt();
        return true;
    }
    // Accepted so that the line counts as known, but without effect.
    if (line.Is("set_thumb_viewable") || line.Is("set_prev_viewable") || line.Is("set_next_viewable"))
        return true;
    if (line.Is("set_scrollbar")) {
        // Just a note for FinishLoad, which creates the arrows once the slider's size is known.
        mHasArrows = true;
        return true;
    }
    if (line.Is("set_thumb") || line.Is("set_prev") || line.Is("set_next") || line.Is("set_segment")) {
        // The keyword is remembered before the numbers are read, because reading moves the line on
        // to later tokens and Is would no longer see it.
        const bool thumb = line.Is("set_thumb");
        const bool previous = line.Is("set_prev");
        const bool next = line.Is("set_next");
        // For the three parts the numbers are x, y, width and height; for set_segment they are the
        // two end points, relative to the slider.
        const int a = line.ReadCoordinate();
        const int b = line.ReadCoordinate();
        const int c = line.ReadCoordinate();
        const int d = line.ReadCoordinate();
        if (thumb)
            CreateThumb(a, b, c, d);
        else if (previous)
            CreatePrevious(a, b, c, d);
        else if (next)
            CreateNext(a, b, c, d);
        else
            SetSegment(a, b, c, d);
        return true;
    }
    return false;
}
