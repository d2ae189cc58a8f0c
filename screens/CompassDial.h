// The heading dial in a corner of the battle's 3-D view: a dial turned with
// the camera and an arrow with the heading of the platoon the camera follows.
// The battle's input handler turns the arrow (mHot, mHeadingOffset) and sends
// the resulting heading. The display owns the one instance.
#pragma once

class Sprite2D;
class Unit;
class Vector2;

class CompassDial
{
public:
    CompassDial();
    virtual ~CompassDial();

    CompassDial(const CompassDial&) = delete;
    CompassDial& operator=(const CompassDial&) = delete;

    // Draws the dial at cameraHeading + pi/2 and the followed platoon's
    // arrow; nothing until loaded.
    void Draw(float cameraHeading);
    // The followed platoon's heading plus the offset; the offset alone when
    // no platoon is followed.
    float GetArrowHeading() const;
    // The point lies in the circle of diameter mWidth about the centre.
    bool ContainsPoint(const Vector2& p) const;
    bool ContainsPoint(const float point[2]) const;

    // The angles Draw gives the dial and the arrow.
    static float DialAngle(float cameraHeading);
    static float ArrowAngle(float cameraHeading, float platoonHeading, float offset);
    // The platoon the camera follows, null when none.
    static Unit* FollowedPlatoon();

    bool mLoaded;
    float mHeadingOffset;
    bool mHot;
    float mCentreX, mCentreY;
    float mWidth, mHeight;
    Sprite2D* mDial;
    Sprite2D* mArrow;
    Sprite2D* mArrowUS;
    Sprite2D* mArrowChina;
};
