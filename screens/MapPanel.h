// The small overhead map of the battle ("MapPanel" of the control panel):
// the mission's map picture, a marker for every platoon and aircraft the
// player may see and a triangle for the camera. A left click on a marker
// shows the platoon and, released on it, selects it; a right click sends
// the selected platoon there. It keeps the class name "ProcessContainer".
#pragma once

#include <cstdint>

#include "screens/ProcessContainer.h"

class GameObject;
class Unit;
class Vector2;

class MapPanel : public ProcessContainer
{
public:
    // The map leaves out a band this wide on every side of the world.
    static constexpr float kBorder = 1024.0f;
    // Without a picture the map is a black square of this size.
    static constexpr int kDefaultArea = 128;
    // The pick radius as a fraction of the world width.
    static constexpr float kPickFraction = 0.046875f;

    MapPanel();
    ~MapPanel() override;

    bool SetDefaultAttributes() override;
    void FinishLoad() override;
    bool OnButtonDown(const UIMessage& msg) override;
    bool OnButtonUp(const UIMessage& msg) override;
    void DrawImage(Surface* target) override;
    // The markers and the camera move every frame: drawn every frame (the
    // base's answer); they stay within a few pixels of the map area.
    RECT PaintBounds() const override;

    // Takes the map picture (borrowed; null for none) and the terrain's
    // world size.
    void SetMapPicture(Surface* picture);
    // The world's size in units and the pick radius that follows from it.
    void SetWorldSize(float width, float height);
    // World point to screen pixel, clamped to the map area; always true.
    bool WorldToMap(Vector2& p) const;
    // Screen pixel to world point, clamped to the playable area; false when
    // a coordinate had to be clamped.
    bool MapToWorld(Vector2& p) const;
    // Whether the player may see the object on the map.
    bool IsShownOnMap(GameObject* object) const;
    // The nearest visible platoon within the pick radius of the screen
    // point; the release's rule asks spotting of every other force's
    // platoon, the press's only of other teams'.
    Unit* PickPlatoon(int x, int y, bool release) const;
    // The playable area is empty (a world of 2048 units or less, or none):
    // nothing can be placed on the map.
    bool HasNoArea() const;

    Surface* mMapPicture;
    // The platoon picked by the last left press, kept by id: it may be
    // destroyed before the release.
    uint32_t mPressedPlatoon;
    uint16_t mLineColour;
    int mAreaWidth;
    int mAreaHeight;
    float mPickRadius2;
    // The world's size, taken when the picture is set (0 without a terrain).
    float mWorldWidth;
    float mWorldHeight;

private:
    // The mapped part of the world in units; false when it is empty or
    // there is no map area.
    bool PlayableArea(float& width, float& height) const;
    int PictureHeight() const;
    void DrawMarkers(Surface* target);
    void DrawCamera(Surface* target);
    void OnLeftRelease(int x, int y);
    void OnRightRelease(int x, int y);
};
