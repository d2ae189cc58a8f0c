// The slider and scroll bar: a container whose child "Thumb" is dragged along
// a straight track, optionally with "Previous" and "Next" arrow buttons at
// its ends. The thumb's position maps to a whole value between a minimum and
// a maximum; the parent hears kUIValueChanged whenever it may have changed.
#pragma once

#include "ui/VContainer.h"

class VButton;

class VSlider : public VContainer
{
public:
    VSlider();
    ~VSlider() override;

    const String& GetClassName() const override;
    bool SetDefaultAttributes() override;
    void FinishLoad() override;
    using VContainer::MoveBy;
    void MoveBy(int dx, int dy, bool redraw) override;
    void Reanchor(bool fromParent) override;
    bool HandleMessage(const UIMessage& msg) override;
    bool OnButtonDown(const UIMessage& msg) override;
    VComponent* HitTest(int x, int y) override;
    void DrawImage(Surface* target) override;
    void DrawFill(Surface* target) override;
    void Save(std::ostream& out) override;
    void Read(Parser& parser) override;
    bool ParseKeyword(const String& line, int memberIndex, int reserved) override;
    void ConstrainChildMove(VComponent* child, int x, int y, float& outX, float& outY) override;

    int GetValue() const;
    void SetValue(int value);
    void SetFraction(int value);
    void SetSegment(int x1, int y1, int x2, int y2);
    void CreateThumb(int x, int y, int w, int h);
    void CreatePrevious(int x, int y, int w, int h);
    void CreateNext(int x, int y, int w, int h);

    bool IsVertical() const { return mWidth < mHeight; }

    VComponent* mThumb;
    VButton* mPrevious;
    VButton* mNext;
    uint32_t mColor1;
    uint32_t mColor2;
    int mSegX1, mSegY1, mSegX2, mSegY2;
    int mTrackX1, mTrackY1, mTrackX2, mTrackY2;
    int mTrackDX, mTrackDY;
    int mThumbHalfWidth, mThumbHalfHeight;
    float mFraction;
    int mTrackLengthSquared;
    int mMin, mMax;
    int mIncrement;
    int mPageSize;
    float mLastMoveX, mLastMoveY;
    bool mHasArrows;

private:
    // Track end minus start and its squared length (never 0).
    void RecomputeTrack();
    // Projects the point on the track (setting mFraction) and gives the
    // step that puts the thumb's centre there.
    void StepToPoint(int x, int y, float& outX, float& outY);
    VButton* MakeArrow(const char* name, const char* label, int x, int y, int w, int h);
};
