// The battle's log of the enemy vehicles that the player's 3-D view shows:
// a line when one comes into view, with its place on the screen and its
// distance from the camera, again every second while it stays in view, and
// a line when it leaves. "In view": the camera sees it (Observer::
// CanSeeObject: ahead, inside the far plane, not behind the ground) and it
// projects inside the view's rectangle above the platoon panel.
#pragma once

#include <cstdint>
#include <map>

class EnemyViewLog
{
public:
    // Log lines come at most this often for a vehicle that stays in view.
    static constexpr float kRepeatSeconds = 1.0f;

    // One look at the view at the game time now, with the 3-D view's
    // rectangle in window pixels; a time before the last look starts a new
    // battle. Nothing is logged on the strategic map.
    void Update(float now, int viewLeft, int viewTop, int viewRight, int viewBottom);

private:
    // Vehicle id to the game time of its last line.
    std::map<uint32_t, float> mShown;
    float mLast = -1.0f;
};
