/*
 * Converts between world units and screen pixels to draw an overhead map and to turn clicks on it
 * into selections and orders. SetMapPicture must run first: it sets the map area and, through
 * SetWorldSize, the world size and pick radius that the conversions and PickPlatoon use. While the
 * playable area is empty, drawing ends after the picture and clicks pick no platoon and send no
 * order. A left press records a platoon's id, which the release compares with its own pick; a
 * right release becomes a cancel and a move order.
 */
#include "screens/MapPanel.h"

#include <algorithm>
#include <cmath>

#include "app/AppAccess.h"
#include "app/Display.h"
#include "app/GameApp.h"
#include "app/GameInputHandler.h"
#include "app/InputHandler.h"
#include "common/renderer/Renderer.h"
#include "common/renderer/Surface.h"
#include "core/Distance.h"
#include "core/Vector2.h"
#include "game/Arbiter.h"
#include "game/Force.h"
#include "game/GameMessages.h"
#include "game/MessageArg.h"
#include "game/RulesEngine.h"
#include "screens/ControlPanel.h"
#include "screens/PlatoonPanelLinks.h"
#include "terrain/Terrain.h"
#include "units/Actor.h"
#include "units/Unit.h"
#include "world/ObjectClassRegistry.h"
#include "world/ObjectManager.h"
#include "world/Observer.h"
#include "world/WorldAccess.h"

using namespace PlatoonPanelLinks;

namespace {

// Map pixels and world units far beyond any surface or world are cut here
// before they become integers.
constexpr float kFarCoordinate = 1.0e6f;

// Limits the value to plus or minus 1000000 before the cast, since converting a float that an int
// cannot hold is undefined. The comparisons are negated so that a NaN, which fails both, takes the
// first branch and becomes -1000000.
int Truncate(float value)
{
    if (!(value > -kFarCoordinate))
        return static_cast<int>(-kFarCoordinate);
    if (!(value < kFarCoordinate))
        return static_cast<int>(kFarCoordinate);
    return static_cast<int>(value);
}

const std::list<GameObject*>* AllObjects()
{
    const ObjectManager* objects = WorldObjects();
    return objects != nullptr ? &objects->GetAllObjects() : nullptr;
}

// Without a rules engine there is no fog, so IsShownOnMap and PickPlatoon skip their spotting
// tests.
bool FogOfWar()
{
    return WorldRules() != nullptr && WorldRules()->mFogOfWar;
}

int LocalTeam()
{
    return WorldRules() != nullptr ? WorldRules()->GetLocalForceTeam() : 4;
}

// A platoon with a vehicle the camera sees (destroyed or not).
bool CameraSeesPlatoon(const Unit* platoon)
{
    const Observer* camera = WorldCamera();
    if (camera == nullptr)
        return false;
    for (int slot = 0; slot < Unit::kVehicleSlots; ++slot) {
        const Actor* vehicle = platoon->GetVehicle(slot);
        if (vehicle != nullptr && camera->CanSeeObject(vehicle->mId))
            return true;
    }
    return false;
}

// The 16-bit pixels of a locked target, every write clipped to it.
struct LockedPixels
{
    uint16_t* mBits = nullptr;
    // The step between rows in pixels, not bytes: DrawMarkers halves the surface's byte pitch,
    // which can be larger than the visible width.
    long mRow = 0;
    long mWidth = 0;
    long mHeight = 0;

    // Both corners are inclusive, so Fill(5, 5, 6, 6, v) writes four pixels. A rectangle wholly
    // outside the surface ends up with left past right or top past bottom, and the loops write
    // nothing.
    void Fill(int x0, int y0, int x1, int y1, uint16_t value) const
    {
        const long left = std::max<long>(x0, 0);
        const long top = std::max<long>(y0, 0);
        const long right = std::min<long>(x1, mWidth - 1);
        const long bottom = std::min<long>(y1, mHeight - 1);
        for (long y = top; y <= bottom; ++y)
            for (long x = left; x <= right; ++x)
                mBits[y * mRow + x] = value;
    }
};

// The index allows five forces per team: team 1, force 2 reads entry 7. An index outside the
// colour count gives 0 instead of a read past the tables.
uint16_t MarkerColour(const GameObject* object, bool highlighted)
{
    const int index = object->GetTeam() * 5 + object->mForce;
    if (index < 0 || index >= kSideColorCount)
        return 0;
    return highlighted ? SideTints16[index] : SideColors16[index];
}

} // namespace

// The negative pick radius keeps any platoon from matching before SetWorldSize runs, since a
// squared distance is never below zero.
MapPanel::MapPanel()
    : mMapPicture(nullptr), mPressedPlatoon(kNoObjectId), mLineColour(0xFFFF), mAreaWidth(0), mAreaHeight(0),
      mPickRadius2(-1.0f), mWorldWidth(0.0f), mWorldHeight(0.0f)
{
    // White in the back buffer's own pixel format, worked out once. Without a surface at
    // construction the line colour stays 0xFFFF.
    Surface& back = gRenderer.mBackBuffer;
    if (back.mSurface != nullptr)
        mLineColour = static_cast<uint16_t>(back.ColorToValue(255, 255, 255, 0));
}

MapPanel::~MapPanel() = default;

bool MapPanel::SetDefaultAttributes()
{
    return ProcessContainer::SetDefaultAttributes();
}

void MapPanel::FinishLoad()
{
    VComponent::FinishLoad();
}

// Takes the border off both sides: a world 4096 units wide leaves 2048 to map. The conversions
// divide by these sizes, so they must stop on false.
bool MapPanel::PlayableArea(float& width, float& height) const
{
    width = mWorldWidth - 2.0f * kBorder;
    height = mWorldHeight - 2.0f * kBorder;
    // A world of 2048 units or less has nothing to map.
    return width > 0.0f && height > 0.0f && mAreaWidth > 0 && mAreaHeight > 0;
}

bool MapPanel::HasNoArea() const
{
    float width = 0.0f;
    float height = 0.0f;
    return !PlayableArea(width, height);
}

// The height against which both conversions flip y, because world y grows up the map while screen
// y grows down.
int MapPanel::PictureHeight() const
{
    return mMapPicture != nullptr && mMapPicture->mHeight > 0 ? mMapPicture->mHeight : kDefaultArea;
}

void MapPanel::SetMapPicture(Surface* picture)
{
    mMapPicture = picture;
    // A picture without positive dimensions is still kept, but the area falls back to the default
    // size so that MapToWorld never divides by zero.
    const bool sized = picture != nullptr && picture->mWidth > 0 && picture->mHeight > 0;
    mAreaWidth = sized ? picture->mWidth : kDefaultArea;
    mAreaHeight = sized ? picture->mHeight : kDefaultArea;
    float width = 0.0f;
    float height = 0.0f;
    const Terrain* terrain = WorldTerrain();
    // A missing terrain or a failed query gives a world of size zero, which makes PlayableArea
    // fail and so turns off markers, picking and move orders.
    if (terrain == nullptr || !terrain->GetWorldSize(width, height))
        width = height = 0.0f;
    SetWorldSize(width, height);
}

void MapPanel::SetWorldSize(float width, float height)
{
    mWorldWidth = width;
    mWorldHeight = height;
    // Follows the width alone: 4096 units give a radius of 192, kept squared as 36864 so that
    // picking needs no square root.
    const float radius = width * kPickFraction;
    mPickRadius2 = radius * radius;
}

// Converts in place, or returns false with p unchanged when there is no playable area. In a
// 4096-unit square world on a 128-pixel map, (2048, 1536) lies 64 pixels across and 32 up, so it
// becomes (mX + 64, mY + 96).
bool MapPanel::WorldToMap(Vector2& p) const
{
    float areaWidth = 0.0f;
    float areaHeight = 0.0f;
    if (!PlayableArea(areaWidth, areaHeight))
        return false;
    const int mx = Truncate((p.x - kBorder) / areaWidth * static_cast<float>(mAreaWidth));
    const int my = Truncate((p.y - kBorder) / areaHeight * static_cast<float>(mAreaHeight));
    int x = mX + mx;
    int y = mY + PictureHeight() - my;
    // Only points strictly outside are pulled in, one pixel inside.
    if (x > mX + mAreaWidth)
        x = mX + mAreaWidth - 1;
    else if (x < mX)
        x = mX + 1;
    if (y > mY + mAreaHeight)
        y = mY + mAreaHeight - 1;
    else if (y < mY)
        y = mY + 1;
    p.x = static_cast<float>(x);
    p.y = static_cast<float>(y);
    return true;
}

// Reverses WorldToMap, up to truncation: on that same map, pixel (mX + 32, mY + 96) is 512 units
// in on both axes, or 1536 with the border added back. False has two meanings: no playable area,
// with p still in pixels, or a clamped point that can be used. PickPlatoon and OnRightRelease
// therefore test HasNoArea first.
bool MapPanel::MapToWorld(Vector2& p) const
{
    float areaWidth = 0.0f;
    float areaHeight = 0.0f;
    if (!PlayableArea(areaWidth, areaHeight))
        return false;
    const float px = p.x - static_cast<float>(mX);
    const float py = static_cast<float>(PictureHeight()) - (p.y - static_cast<float>(mY));
    int x = Truncate(px / static_cast<float>(mAreaWidth) * areaWidth);
    int y = Truncate(py / static_cast<float>(mAreaHeight) * areaHeight);
    const int maxX = Truncate(areaWidth);
    const int maxY = Truncate(areaHeight);
    bool inside = true;
    // A pixel exactly on the far edge counts as inside. One beyond it lands one unit short of the
    // edge, so with 2048 playable units 2100 becomes 2047.
    if (x > maxX) {
        x = maxX - 1;
        inside = false;
    } else if (x < 0) {
        x = 0;
        inside = false;
    }
    if (y > maxY) {
        y = maxY - 1;
        inside = false;
    } else if (y < 0) {
        y = 0;
        inside = false;
    }
    p.x = static_cast<float>(x) + kBorder;
    p.y = static_cast<float>(y) + kBorder;
    return inside;
}

bool MapPanel::IsShownOnMap(GameObject* object) const
{
    if (object == nullptr || !object->mActive)
        return false;
    const bool aircraft = (object->mFlags & kFlagFixedWing) != 0;
    const auto* platoon = (object->mFlags & kFlagUnit) != 0 ? dynamic_cast<const Unit*>(object) : nullptr;
    if (platoon == nullptr && !aircraft)
        return false;
    // A platoon leaves the map with its last live vehicle; aircraft have no such test.
    if (platoon != nullptr && platoon->CountLiveVehicles() == 0)
        return false;
    // Force 0 never counts as hostile, so fog does not hide its objects.
    const bool hostile = object->mForce != 0 && object->GetTeam() != LocalTeam();
    if (!FogOfWar() || !hostile)
        return true;
    // Under fog a hostile aircraft depends on the local force's AnnouncerQuery alone. A hostile
    // platoon shows when the force has spotted it or when the camera sees one of its vehicles.
    if (platoon == nullptr) {
        const Force* local = WorldLocalForce();
        return local != nullptr && local->AnnouncerQuery(object->mId);
    }
    return LocalForceSpotted(platoon) || CameraSeesPlatoon(platoon);
}

Unit* MapPanel::PickPlatoon(int x, int y, bool release) const
{
    const std::list<GameObject*>* objects = AllObjects();
    Vector2 point(static_cast<float>(x), static_cast<float>(y));
    if (objects == nullptr || HasNoArea())
        return nullptr;
    // The result can be ignored: an empty area was ruled out above, and a clamped point still
    // serves for picking.
    MapToWorld(point);
    Unit* best = nullptr;
    float bestDistance = 0.0f;
    for (GameObject* object : *objects) {
        if (object == nullptr || !object->mActive || (object->mFlags & kFlagUnit) == 0)
            continue;
        auto* platoon = dynamic_cast<Unit*>(object);
        if (platoon == nullptr || platoon->CountLiveVehicles() == 0)
            continue;
        // The press asks spotting of other teams' platoons, the release of
        // every other force's.
        const bool foreign =
            release ? platoon->mForce != WorldLocalForceSlot() : platoon->GetTeam() != LocalTeam();
        // On release a teammate's platoon must be spotted too, so under fog a press can pick one
        // that the release then passes over.
        if (FogOfWar() && foreign && !LocalForceSpotted(platoon))
            continue;
        const float distance = DistanceSquared(Vector2(platoon->mPosition.x, platoon->mPosition.y), point);
        // The radius is inclusive, and the strict comparison keeps the earlier list entry when two
        // platoons are equally near.
        if (distance <= mPickRadius2 && (best == nullptr || distance < bestDistance)) {
            best = platoon;
            bestDistance = distance;
        }
    }
    return best;
}

bool MapPanel::OnButtonDown(const UIMessage& msg)
{
    VComponent::OnButtonDown(msg);
    // Other buttons pick nothing on the press, but it still counts as handled.
    if (msg.param2 != 0)
        return true;
    if (Unit* platoon = PickPlatoon(msg.MouseX(), msg.MouseY(), false)) {
        mPressedPlatoon = platoon->mId;
        SelectAndShow(platoon);
    }
    return true;
}

bool MapPanel::OnButtonUp(const UIMessage& msg)
{
    VComponent::OnButtonUp(msg);
    if (msg.param2 == 1)
        OnRightRelease(msg.MouseX(), msg.MouseY());
    else if (msg.param2 == 0)
        OnLeftRelease(msg.MouseX(), msg.MouseY());
    // Comes after the release handlers, because they may have changed the selection or the orders
    // that the buttons reflect.
    if (ControlPanel* panel = AppControlPanel())
        panel->UpdateActionButtons();
    return true;
}

void MapPanel::OnRightRelease(int x, int y)
{
    Vector2 p(static_cast<float>(x), static_cast<float>(y));
    // Without a playable area there is no place to send the platoon.
    if (WorldArbiter() == nullptr || HasNoArea())
        return;
    MapToWorld(p);
    MessageArg none1;
    MessageArg none2;
    // The cancel goes out before the move, so that it applies to earlier orders and not to the one
    // sent here.
    GameInputHandler::SendToSelected(kMsgOrderCancel, &none1, &none2);
    MessageArg point(Vector3(p.x, p.y, 0.0f));
    MessageArg none3;
    GameInputHandler::SendToSelected(kMsgOrderMove, &point, &none3);
}

void MapPanel::OnLeftRelease(int x, int y)
{
    Unit* picked = PickPlatoon(x, y, true);
    // A release away from the pressed platoon is no click, so the panel returns to the platoon
    // that is already selected.
    if (picked == nullptr || mPressedPlatoon == kNoObjectId || picked->mId != mPressedPlatoon) {
        SelectAndShow(LocalSelectedPlatoon());
        return;
    }
    // Only a platoon of the player's own force can become the selection. A click on any other
    // force's platoon selects the current one again and moves the view to that.
    Unit* target = picked->mForce == WorldLocalForceSlot() ? picked : LocalSelectedPlatoon();
    if (target == nullptr)
        return;
    RouteSelectPlatoon(WorldLocalForceSlot(), target->mId);
    if (ControlPanel* panel = AppControlPanel())
        panel->ShowPlatoon(target);
    // A picked platoon has already passed this test; it matters for the current selection, which
    // may have lost its vehicles.
    if (target->CountLiveVehicles() > 0)
        FocusAndFollow(target);
}

void MapPanel::DrawImage(Surface* target)
{
    if (!IsShownInHierarchy() || target == nullptr)
        return;
    if (mMapPicture != nullptr) {
        mMapPicture->BlitFastClip(target, mX, mY, nullptr);
    } else {
        const RECT square{mX, mY, mX + kDefaultArea, mY + kDefaultArea};
        target->Fill(&square, 0);
    }
    // Without a playable area WorldToMap would leave world coordinates in place, and they would be
    // drawn as if they were pixels.
    if (HasNoArea())
        return;
    DrawMarkers(target);
    DrawCamera(target);
}

RECT MapPanel::PaintBounds() const
{
    // The picture (or the black square) from the corner; markers and the
    // camera's triangle reach at most this far past the map area, which
    // WorldToMap clamps their points to.
    constexpr int kReach = 6;
    RECT bounds = OwnRect();
    const int pictureWidth = mMapPicture != nullptr ? mMapPicture->mWidth : kDefaultArea;
    const int pictureHeight = mMapPicture != nullptr ? mMapPicture->mHeight : kDefaultArea;
    const RECT parts[2] = {{mX, mY, mX + pictureWidth, mY + pictureHeight},
                           {mX - kReach, mY - kReach, mX + mAreaWidth + kReach, mY + mAreaHeight + kReach}};
    for (const RECT& part : parts) {
        bounds.left = std::min(bounds.left, part.left);
        bounds.top = std::min(bounds.top, part.top);
        bounds.right = std::max(bounds.right, part.right);
        bounds.bottom = std::max(bounds.bottom, part.bottom);
    }
    return bounds;
}

void MapPanel::DrawMarkers(Surface* target)
{
    const std::list<GameObject*>* objects = AllObjects();
    if (objects == nullptr)
        return;
    // The selected platoon lights up while the pointer is over it.
    const Unit* hovered = nullptr;
    if (WorldArbiter() != nullptr && WorldArbiter()->mSelectedPlatoon != nullptr && gGameApp->mInputHandler != nullptr) {
        float mouseX = 0.0f;
        float mouseY = 0.0f;
        gGameApp->mInputHandler->GetMousePosition(mouseX, mouseY);
        Vector2 mouse(mouseX, mouseY);
        MapToWorld(mouse);
        const Vector3& selected = WorldArbiter()->mSelectedPlatoon->mPosition;
        // The same world-space radius as in PickPlatoon, but tested against the selected platoon
        // alone, even if another one is nearer to the pointer.
        if (DistanceSquared(Vector2(selected.x, selected.y), mouse) <= mPickRadius2)
            hovered = WorldArbiter()->mSelectedPlatoon;
    }
    // One lock for the frame's markers.
    void* bits = nullptr;
    DDSURFACEDESC desc{};
    if (!target->Lock(&bits, &desc) || bits == nullptr)
        return;
    const LockedPixels pixels{static_cast<uint16_t*>(bits), static_cast<long>(desc.lPitch) / 2,
                              static_cast<long>(desc.dwWidth), static_cast<long>(desc.dwHeight)};
    for (GameObject* object : *objects) {
        if (!IsShownOnMap(object))
            continue;
        const uint16_t colour = MarkerColour(object, object == hovered);
        Vector2 p(object->mPosition.x, object->mPosition.y);
        WorldToMap(p);
        const int px = static_cast<int>(p.x);
        const int py = static_cast<int>(p.y);
        if ((object->mFlags & kFlagUnit) != 0) {
            // A platoon is a black 4 by 4 square with a 2 by 2 coloured core; an aircraft gets the
            // core without the black edge. The core covers the map point and the pixels to its
            // left and above.
            pixels.Fill(px - 2, py - 2, px + 1, py + 1, 0);
            pixels.Fill(px - 1, py - 1, px, py, colour);
        } else {
            pixels.Fill(px - 1, py - 1, px, py, colour);
        }
    }
    // A return added inside the loop would skip this and leave the surface locked.
    target->Unlock();
}

void MapPanel::DrawCamera(Surface* target)
{
    const Observer* camera = WorldCamera();
    if (camera == nullptr)
        return;
    // The clamp in WorldToMap keeps the triangle at the map's edge while the camera is over the
    // border band.
    Vector2 m(camera->mPosition.x, camera->mPosition.y);
    WorldToMap(m);
    const float c = std::cos(camera->mHeading);
    const float s = std::sin(camera->mHeading);
    // The sine is subtracted because screen y grows downwards. At heading 0 the nose is 4 pixels
    // right of the centre and the back corners are 4 left and 2 above or below, each with 0.5
    // added.
    const float p1[2] = {m.x + 4.0f * c + 0.5f, m.y - 4.0f * s + 0.5f};
    const float p2[2] = {m.x - 4.0f * c + 2.0f * s + 0.5f, m.y + 4.0f * s + 2.0f * c + 0.5f};
    const float p3[2] = {m.x - 4.0f * c - 2.0f * s + 0.5f, m.y + 4.0f * s - 2.0f * c + 0.5f};
    DrawLine16(p1, p2, mLineColour, target);
    DrawLine16(p2, p3, mLineColour, target);
    DrawLine16(p3, p1, mLineColour, target);
}
