// A bridge: a physical object whose deck carries ground units over water.
// A placed bridge stands from the start and spans bank to bank; a laid one
// is put down by a bridgelayer and its deck extends and retracts in steps.
// Once both ends touch land it registers with the terrain: units stand on
// its deck, paths route over it, and it caches ground paths from its ends.
#pragma once

#include <cstdint>
#include <cstdio>
#include <istream>
#include <ostream>

#include "core/RBTree.h"
#include "core/Vector2.h"
#include "core/Vector3.h"
#include "terrain/Polygon.h"
#include "world/PhysicalObject.h"

class Bridge : public PhysicalObject
{
public:
    // A placed bridge looks for land this many 1-unit steps each way.
    static constexpr int32_t kMaxLandSteps = 125;
    // Margins: the deck beyond the first land point, its sides past the
    // model, and the ends past the deck.
    static constexpr float kDeckMargin = 10.0f;
    static constexpr float kEndMargin = 15.0f;
    // A laid deck moves this far every kDeckStepTime seconds.
    static constexpr float kDeckStep = 10.0f;
    static constexpr float kDeckStepTime = 0.2f;
    // Damage dealt to each ground object on a destroyed deck.
    static constexpr int32_t kDeckLoadDamage = 50000;
    // Leaf copies stop this far short of the deck length; at most
    // kMaxLeafCopies are drawn whatever the length says.
    static constexpr float kLeafShortfall = 270.0f;
    static constexpr int32_t kMaxLeafCopies = 1024;

    Bridge();
    // Copies the open flags, laid flag, heading terms, squared radius, end
    // areas, user and deck lengths; the copy's path cache is empty.
    Bridge(const Bridge& other);
    // Leaves the current terrain's bridge network.
    ~Bridge() override;

    GameObject* Clone() const override;
    // PhysicalObject's binding; the bridge never draws its debug box.
    void BindResources(FILE* file) override;
    // PhysicalObject's states, then the bridge's own values.
    bool ReadState(std::istream& in) override;
    bool DumpState(std::ostream& out) override;
    bool LoadState(std::istream& in) override;
    bool SaveState(std::ostream& out) override;
    // PhysicalObject's handling, then 76 (ComputeExtent), 90 (deck length)
    // and, once destroyed, 9 (the deck's load is destroyed).
    int HandleMessage(int number, MessageArg* a1, MessageArg* a2) override;
    // PhysicalObject's data, then int32 laid flag.
    bool ReadTemplate(FILE* file) override;
    // A placed bridge draws as any physical object. A laid one draws its
    // body, then repeats the leaf every 10 units out to the deck length and
    // closes with the end part; selected (or with bounding boxes shown) its
    // deck outline follows in yellow.
    void Draw(int32_t pass) override;
    // The motion step: StepDeck.
    void Move(float dt) override;

    // Moves a position that has run off the deck back onto its nearest
    // edge (1 unit inside), at deck height.
    virtual void KeepOnDeck(Vector3& position);
    // Finds the deck, the ends and their land areas and registers the
    // bridge with the terrain when both ends lie on land.
    virtual void ComputeExtent();
    // Only "MTU72Bridge" and "WolverineBridge": the laid deck moves 10 units
    // towards its target every 0.2 s; a retracting deck stops at 0.
    void StepDeck(float dt);
    // The laid deck's eight outline corners as 12 yellow lines.
    void DrawOutline();
    // Damage 50000 and a hit from the bridge to every ground object on the
    // deck, and to the user platoon's vehicles that ran off it.
    void DestroyDeckLoad();
    // "Bridge: <id> of force <f> at (x, y) <what> after <time> s" in the log.
    void LogChange(const char* what) const;

    // Whether units of the force (1 to 4) may route over the bridge.
    bool IsOpenToForce(int32_t force) const { return force >= 1 && force <= 4 && mOpenToForce[force - 1] != 0; }
    bool IsOpenToAllForces() const
    {
        return mOpenToForce[0] != 0 && mOpenToForce[1] != 0 && mOpenToForce[2] != 0 && mOpenToForce[3] != 0;
    }

    // The point lies within the bounding circle of the ends and on the deck
    // rectangle (the box's x and y in the bridge's own frame).
    bool IsOnDeck(float x, float y) const
    {
        const float cx = x - mCentre.x;
        const float cy = y - mCentre.y;
        if (cx * cx + cy * cy > mRadiusSquared)
            return false;
        const float dx = x - mPosition.x;
        const float dy = y - mPosition.y;
        const float lx = dx * mCosHeading - dy * mSinHeading;
        const float ly = dy * mCosHeading + dx * mSinHeading;
        return mBoxMin.x <= lx && lx <= mBoxMax.x && mBoxMin.y <= ly && ly <= mBoxMax.y;
    }

    // The path cache: a key already present keeps its stored path.
    void StorePath(int32_t key, const Polygon& path) { mPathCache.InsertUnique(key, path); }
    const Polygon* FindStoredPath(int32_t key) const
    {
        const RBNode<int32_t, Polygon>* node = mPathCache.Find(key);
        return node != nullptr ? &node->mValue : nullptr;
    }
    void EraseStoredPath(int32_t key)
    {
        while (mPathCache.Erase(key)) {
        }
    }

    Vector2 mEndA{0.0f, 0.0f};
    Vector2 mEndB{0.0f, 0.0f};
    Vector2 mCentre{0.0f, 0.0f};
    float mRadiusSquared = 0.0f;
    // Land-based outer areas holding each end, -1 for none.
    int32_t mAreaA = -1;
    int32_t mAreaB = -1;
    // Vehicle using the bridge, -1 for none.
    int32_t mUserId = -1;
    // Forces 1 to 4.
    uint8_t mOpenToForce[4] = {0, 0, 0, 0};
    // False while the bridge is hidden (a laid bridge taken up) or
    // destroyed: nothing stands or routes over it. It follows the general
    // active flag through messages 25 and 24 and the stored states.
    bool mIsActive = true;
    bool mIsLaid = false;
    // Rotation into the deck's frame: sine and cosine of minus the heading.
    float mSinHeading = 0.0f;
    float mCosHeading = 1.0f;
    RBTree<int32_t, Polygon> mPathCache;
    float mStepTimer = 0.0f;
    float mDeckLength = 0.0f;
    float mTargetLength = 1.0f;
    bool mIsRetracting = false;
    // The laid deck's outline corners, in the bridge's frame.
    Vector3 mOutline[8];
};
