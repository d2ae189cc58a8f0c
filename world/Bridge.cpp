/*
 * Models a bridge: its deck box and end points, its growth while being laid, its drawing, and what
 * happens to its load when it is destroyed. HandleMessage steers it: one message has ComputeExtent
 * measure the deck and register the bridge with the terrain, another starts laying or folding,
 * which StepDeck carries on from Move. The box that KeepOnDeck works with comes from
 * ComputeExtent, so the deck has to be measured before positions are corrected against it. The
 * state is kept in a binary and a text form, and each writer and its reader must go through the
 * fields in the same order.
 */
#include "world/Bridge.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "common/renderer/KitModel.h"
#include "common/renderer/ModelKit.h"
#include "common/renderer/Renderer.h"
#include "core/Transform.h"
#include "platform/ddraw/D3D.h"
#include "core/DynamicArray.h"
#include "core/LogStream.h"
#include "core/MathConstants.h"
#include "core/Geometry.h"
#include "game/Arbiter.h"
#include "game/GameMessages.h"
#include "game/MessageArg.h"
#include "terrain/ContainmentInfo.h"
#include "terrain/Terrain.h"
#include "units/Unit.h"
#include "world/ObjectManager.h"
#include "world/StateFields.h"
#include "world/TemplateFields.h"
#include "world/WorldAccess.h"

namespace {

// Smallest stored path-cache entry: the key, and a polygon's point count,
// inner-list word and node count.
constexpr int64_t kSmallestCacheEntry = 16;
// Below this the deck plane is taken as vertical and the bridge's own
// height used.
constexpr float kFlatNormal = 1e-4f;

Vector3 Multiply(const Vector3& a, const Vector3& b)
{
    return Vector3(a.x * b.x, a.y * b.y, a.z * b.z);
}

bool IsStepping(const String& gameName)
{
    // Bridges with other names never change their deck length in StepDeck.
    return gameName == "MTU72Bridge" || gameName == "WolverineBridge";
}

bool InLand(const ContainmentInfo* land, const Vector2& p)
{
    int32_t area = -1;
    return land != nullptr && land->FindAreaContaining(p, area);
}

int32_t AreaOf(const ContainmentInfo* land, const Vector2& p)
{
    int32_t area = -1;
    // -1 stands for no land data as well as for a point outside the areas; ComputeExtent registers
    // a bridge just when neither end gives it.
    return land != nullptr && land->FindAreaContaining(p, area) ? area : -1;
}

// Message 9 (damage) and 10 (hit by the bridge) to one object.
void DestroyOnDeck(GameObject* object, uint32_t bridgeId)
{
    Arbiter* arbiter = WorldArbiter();
    if (arbiter == nullptr || object == nullptr)
        return;
    MessageArg damage(Bridge::kDeckLoadDamage);
    arbiter->SendToObject(object, kMsgDamage, &damage, nullptr);
    MessageArg shooter(static_cast<int>(bridgeId));
    arbiter->SendToObject(object, kMsgHit, &shooter, nullptr);
}

bool IsAircraft(const GameObject& object)
{
    return (object.mFlags & (kFlagRotaryWing | kFlagFixedWing)) != 0;
}

} // namespace

Bridge::Bridge()
{
    mFlags |= kFlagBridge;
    // The negated heading is what KeepOnDeck needs to turn world offsets into the bridge's frame;
    // ComputeExtent refreshes both values the same way.
    mSinHeading = std::sin(-mHeading);
    mCosHeading = std::cos(-mHeading);
}

// The path cache is not copied, so a copy starts without cached paths. Nor is the copy known to
// the terrain until its own ComputeExtent registers it.
Bridge::Bridge(const Bridge& other)
    : PhysicalObject(other), mEndA(other.mEndA), mEndB(other.mEndB), mCentre(other.mCentre),
      mRadiusSquared(other.mRadiusSquared), mAreaA(other.mAreaA), mAreaB(other.mAreaB), mUserId(other.mUserId),
      mIsActive(other.mIsActive), mIsLaid(other.mIsLaid), mSinHeading(other.mSinHeading),
      mCosHeading(other.mCosHeading), mStepTimer(other.mStepTimer), mDeckLength(other.mDeckLength),
      mTargetLength(other.mTargetLength), mIsRetracting(other.mIsRetracting)
{
    std::copy(std::begin(other.mOpenToForce), std::end(other.mOpenToForce), std::begin(mOpenToForce));
    std::copy(std::begin(other.mOutline), std::end(other.mOutline), std::begin(mOutline));
}

Bridge::~Bridge()
{
    // RegisterBridge was handed this pointer, which would dangle in the terrain otherwise. The
    // call is also made for a bridge that was never registered, so UnregisterBridge has to accept
    // one it does not know.
    if (Terrain* terrain = WorldTerrain())
        terrain->UnregisterBridge(this);
    mPathCache.Clear();
}

GameObject* Bridge::Clone() const
{
    // Gives null when memory runs out, so the caller has to check.
    return new (std::nothrow) Bridge(*this);
}

void Bridge::BindResources(FILE* file)
{
    PhysicalObject::BindResources(file);
    mShowDebugBox = false;
}

bool Bridge::ReadTemplate(FILE* file)
{
    if (!PhysicalObject::ReadTemplate(file))
        return false;
    // The flag is stored after the base fields as a whole number; a value other than 0 means laid.
    int32_t laid = 0;
    if (!ReadTemplateInt32(file, laid))
        return false;
    mIsLaid = laid != 0;
    return true;
}

// ---- state ----

bool Bridge::SaveState(std::ostream& out)
{
    if (!PhysicalObject::SaveState(out))
        return false;
    // LoadState reads these fields back by position alone, so a field added or moved here has to
    // be added or moved there too.
    WriteStateUInt32(out, mOwnerUnitId);
    for (uint8_t open : mOpenToForce)
        WriteStateFlag(out, open != 0);
    WriteVector2(out, mEndA);
    WriteVector2(out, mEndB);
    WriteStateInt32(out, mAreaA);
    WriteStateInt32(out, mAreaB);
    WriteStateFlag(out, mIsLaid);
    // Read back in LoadState as a count followed by pairs of key and polygon.
    WriteRBTreeBinary(out, mPathCache);
    WriteFloatBinary(out, mSinHeading);
    WriteFloatBinary(out, mCosHeading);
    WriteFloatBinary(out, mStepTimer);
    WriteFloatBinary(out, mDeckLength);
    WriteFloatBinary(out, mTargetLength);
    // The platoon on the deck holds it until it is over.
    if (ObjectManager::CurrentStateForm() > ObjectManager::kFirstStateForm)
        WriteStateInt32(out, mUserId);
    return out.good();
}

bool Bridge::LoadState(std::istream& in)
{
    if (!PhysicalObject::LoadState(in))
        return false;
    ReadStateUInt32(in, mOwnerUnitId);
    for (uint8_t& open : mOpenToForce) {
        // The entries are bytes and the reader fills a bool, so each flag goes through a local.
        bool flag = false;
        ReadStateFlag(in, flag);
        open = flag ? 1 : 0;
    }
    ReadVector2(in, mEndA);
    ReadVector2(in, mEndB);
    ReadStateInt32(in, mAreaA);
    ReadStateInt32(in, mAreaB);
    ReadStateFlag(in, mIsLaid);
    // Paths held from before the load would otherwise stay beside the loaded ones.
    mPathCache.Clear();
    int32_t count = 0;
    if (!ReadStateInt32(in, count))
        return false;
    // A damaged count is refused before the loop trusts it: 1000 entries need at least 16000 bytes
    // of state.
    if (!StateCountFits(in, count, kSmallestCacheEntry)) {
        gLogStream << "Bridge: path cache of " << count << " entries does not fit the state\n";
        gLogStream.Flush();
        // The failbit is set as well as false returned, so that a caller who looks at the stream
        // alone also sees the failure.
        in.setstate(std::ios::failbit);
        return false;
    }
    for (int32_t i = 0; i < count; ++i) {
        int32_t key = 0;
        Polygon path;
        if (!ReadStateInt32(in, key) || !RBTreeReadValueBinary(in, path)) {
            in.setstate(std::ios::failbit);
            return false;
        }
        mPathCache.InsertUnique(key, path);
    }
    ReadFloatBinary(in, mSinHeading);
    ReadFloatBinary(in, mCosHeading);
    ReadFloatBinary(in, mStepTimer);
    ReadFloatBinary(in, mDeckLength);
    ReadFloatBinary(in, mTargetLength);
    // The same test as in SaveState: the first state form has no such field, and reading one would
    // take bytes that belong to what follows.
    if (ObjectManager::CurrentStateForm() > ObjectManager::kFirstStateForm)
        ReadStateInt32(in, mUserId);
    // Not stored but derived: a target length of 0 means folding, the same rule as in
    // HandleMessage.
    mIsRetracting = mTargetLength == 0.0f;
    mIsActive = mActive;
    return !in.fail();
}

bool Bridge::DumpState(std::ostream& out)
{
    if (!PhysicalObject::DumpState(out))
        return false;
    StateLocale classic(out);
    WriteStateLine(out, mOwnerUnitId);
    for (uint8_t open : mOpenToForce)
        WriteStateLine(out, static_cast<int>(open));
    WriteStateLine(out, mEndA);
    WriteStateLine(out, mEndB);
    WriteStateLine(out, mAreaA);
    WriteStateLine(out, mAreaB);
    WriteStateLine(out, mIsLaid ? 1 : 0);
    WriteRBTreeText(out, mPathCache);
    WriteStateFloatLine(out, mSinHeading);
    WriteStateFloatLine(out, mCosHeading);
    WriteStateFloatLine(out, mStepTimer);
    WriteStateFloatLine(out, mDeckLength);
    WriteStateFloatLine(out, mTargetLength);
    return out.good();
}

bool Bridge::ReadState(std::istream& in)
{
    if (!PhysicalObject::ReadState(in))
        return false;
    StateLocale classic(in);
    in >> mOwnerUnitId;
    for (uint8_t& open : mOpenToForce) {
        int value = 0;
        // An unreadable value leaves the entry as it was; the stream stays failed and the final
        // return reports it.
        if (in >> value)
            open = value != 0 ? 1 : 0;
    }
    in >> mEndA >> mEndB >> mAreaA >> mAreaB;
    ReadStateTextFlag(in, mIsLaid);
    if (!ReadRBTreeText(in, mPathCache))
        return false;
    ReadFloatLenient(in, mSinHeading);
    ReadFloatLenient(in, mCosHeading);
    ReadFloatLenient(in, mStepTimer);
    ReadFloatLenient(in, mDeckLength);
    ReadFloatLenient(in, mTargetLength);
    mIsRetracting = mTargetLength == 0.0f;
    mIsActive = mActive;
    return !in.fail();
}

// ---- messages ----

int Bridge::HandleMessage(int number, MessageArg* a1, MessageArg* a2)
{
    // Taken before the base class handles the message, since it may change both; the cases below
    // compare against these values to tell a real change from a repeated message.
    const bool wasActive = mActive;
    const bool wasDestroyed = mDamageState == kDestroyed;
    const int result = PhysicalObject::HandleMessage(number, a1, a2);
    switch (number) {
    case kMsgBridgeChanged: ComputeExtent(); break;
    case kMsgBridgeExtent:
        if (a1 != nullptr && a1->GetType() != kArgNone && a1->GetType() != kArgUnset) {
            // The length may come as a float or a whole number. A new target starts the deck at
            // length 0 with a fresh timer, and StepDeck grows it from there.
            mTargetLength = a1->GetType() == kArgFloat ? a1->GetFloat() : static_cast<float>(a1->GetInt());
            mStepTimer = 0.0f;
            mDeckLength = 0.0f;
            mIsRetracting = mTargetLength == 0.0f;
            LogChange(mIsRetracting ? "folds" : "is laid");
        }
        break;
    case kMsgSetActive:
        // Setting the state the bridge already has logs nothing.
        if (wasActive != mActive)
            LogChange(mActive ? "is back" : "is taken up");
        break;
    case kMsgDamage:
        if (mDamageState == kDestroyed) {
            if (!wasDestroyed)
                LogChange("is destroyed");
            // Outside the test above: the log line is written once, but the load is struck on each
            // damage message that finds the bridge destroyed.
            DestroyDeckLoad();
        }
        break;
    default: break;
    }
    // Hidden (taken up by its layer) or destroyed, the bridge is gone: its
    // deck carries nothing and no path leads over it until it is shown
    // again.
    if (number == kMsgSetActive || number == kMsgDestroyed)
        mIsActive = mActive;
    return result;
}

void Bridge::LogChange(const char* what) const
{
    // Every machine of a network game sees a bridgelayer's bridge come and
    // go, and which way its deck runs (its x axis, in whole degrees).
    const Vector3 along = mOrientation.Rotate(Vector3(1.0f, 0.0f, 0.0f));
    // Adding 360 before the remainder keeps the result from 0 to 359: -90 becomes 270, and -0.2
    // becomes 359.8, rounds to 360 and ends as 0.
    const int degrees = static_cast<int>(std::lround(std::atan2(along.y, along.x) * 180.0 / kPi + 360.0)) % 360;
    gLogStream << "Bridge: " << mId << " of force " << mForce << " at (" << static_cast<int>(mPosition.x) << ", "
               << static_cast<int>(mPosition.y) << ") toward " << degrees << " degrees " << what << " after "
               << WorldTime() << " s\n";
    gLogStream.Flush();
}

void Bridge::DestroyDeckLoad()
{
    ObjectManager* objects = WorldObjects();
    if (objects == nullptr)
        return;
    // Another bridge is no load of this one: sending it the damage could
    // bounce back here without end.
    auto isLoad = [this](const GameObject& object) {
        // Aircraft are left out because the deck test gets just x and y, so one flying over the
        // bridge would count as standing on it.
        return &object != this && (object.mFlags & kFlagBridge) == 0 && !IsAircraft(object);
    };
    DynamicArray<PhysicalObject*> near;
    // The bounding radius gives a rough list of neighbours; IsOnDeck then makes the exact choice.
    // The list is filled before the first damage is sent.
    objects->QueryCollisionBands(near, mPosition, mBoundingRadius);
    for (PhysicalObject* object : near) {
        if (object != nullptr && isLoad(*object) && IsOnDeck(object->mPosition.x, object->mPosition.y))
            DestroyOnDeck(object, mId);
    }
    // The user platoon's vehicles behind the first one on the deck.
    const Unit* platoon = mUserId >= 0 ? objects->FindUnit(static_cast<uint32_t>(mUserId)) : nullptr;
    if (platoon == nullptr)
        return;
    // Slots are walked in order, and the vehicles after the first one found on the deck are lost
    // with it. With slot 0 already across, slot 1 on the deck and slots 2 to 4 still waiting, slot
    // 0 survives and 2 to 4 are destroyed. Those on the deck were dealt with by the query above.
    bool metOnDeck = false;
    for (int slot = 0; slot < 5; ++slot) {
        Actor* vehicle = platoon->GetVehicle(slot);
        if (vehicle == nullptr)
            continue;
        GameObject& object = *vehicle;
        const bool onDeck = IsOnDeck(object.mPosition.x, object.mPosition.y);
        if (onDeck)
            metOnDeck = true;
        else if (metOnDeck && isLoad(object))
            DestroyOnDeck(&object, mId);
    }
}

// ---- the deck ----

void Bridge::StepDeck(float dt)
{
    if (!IsStepping(mGameName))
        return;
    mStepTimer += dt;
    // The timer starts again from 0 after a step, so one call makes one step at most, however long
    // dt is.
    if (!(mStepTimer > kDeckStepTime))
        return;
    if (mIsRetracting) {
        if (mDeckLength > kDeckStepTime) {
            mDeckLength = std::max(0.0f, mDeckLength - kDeckStep);
            mStepTimer = 0.0f;
        }
    } else if (mDeckLength < mTargetLength) {
        // Growth goes in whole steps, so the deck can end past its target by less than one step.
        mDeckLength += kDeckStep;
        mStepTimer = 0.0f;
    }
}

void Bridge::Move(float dt)
{
    StepDeck(dt);
}

void Bridge::Draw(int32_t pass)
{
    // A bridge that is not laid, or has no kit, is drawn as one plain object; a laid one is put
    // together below from body, repeated leaf and end.
    if (!mIsLaid || mModelKit == nullptr) {
        PhysicalObject::Draw(pass);
        return;
    }
    if ((pass & kPassModels) == 0 || !mDrawable || !mActive || !IsOnVisibleTerrain())
        return;
    UpdateLevelOfDetail();
    KitModel* body = mModelKit->FindPart(String("Body"));
    KitModel* leaf = mModelKit->FindPart(String("Bridge Leaf"));
    KitModel* end = mModelKit->FindPart(String("Bridge End"));
    const float modelScale = gGameApp != nullptr ? gGameApp->mConsoleValues.mModelScale : 1.0f;
    const Vector3 scale = mScale * modelScale;
    const auto lod = static_cast<uint16_t>(mLevelOfDetail);
    const auto variant = static_cast<uint16_t>(mDamageState);
    if (body != nullptr)
        body->mVisible = true;
    if (leaf != nullptr)
        leaf->mVisible = true;
    // The end has no draw call of its own. It is hidden while the body and the leaf copies are
    // drawn and shown for the last leaf, so it appears once, at the far tip.
    if (end != nullptr)
        end->mVisible = false;
    if (body != nullptr)
        body->Draw(mPosition, mOrientation, scale, lod, variant, pass);
    if (leaf != nullptr) {
        // The leaf's parent frame: the body's when the leaf hangs below it.
        Vector3 framePosition = mPosition;
        Quat frameOrientation = mOrientation;
        int slot = 0;
        // Drawing the leaf by itself passes over the body's transform, so the body's offset and
        // turn are applied here by hand. If no variant slot is found, the bridge's own frame
        // serves.
        if (body != nullptr && body->FindPart(leaf->mName) == leaf && KitModel::VariantIndex(lod, variant, slot)) {
            const Vector3 local = body->mPositions[slot] + body->mOffset;
            framePosition = mPosition + Multiply(mOrientation.Rotate(local), scale);
            frameOrientation = QuatMultiply(mOrientation, body->mOrientation);
        }
        const Vector3 modelled = leaf->mOffset;
        // Keeps a zero or negative scale out of the division below.
        const float sx = mScale.x > 0.0f ? mScale.x : 1.0f;
        // The reach is in model units, like the leaf's offset. Say the offset is 2, the length 30
        // at scale 1, the shortfall 5 and the step 10: the reach is 27, and copies stand at 12, 22
        // and 32, where the loop ends. The copy limit stops it for overlong decks.
        const float reach = mDeckLength / sx + modelled.x - kLeafShortfall;
        for (int32_t copies = 0; copies < kMaxLeafCopies && reach > leaf->mOffset.x; ++copies) {
            leaf->mOffset = Vector3(leaf->mOffset.x + kDeckStep, 0.0f, 0.0f);
            // A destroyed bridge still moves the offset outwards but skips the copies between,
            // which leaves the body and the last leaf with its end.
            if (mDamageState != kDestroyed)
                leaf->Draw(framePosition, frameOrientation, scale, lod, variant, pass);
        }
        if (end != nullptr)
            end->mVisible = true;
        leaf->Draw(framePosition, frameOrientation, scale, lod, variant, pass);
        // The offset lives in the kit's part; left changed, the next draw would start from the far
        // tip.
        leaf->mOffset = modelled;
    }
    const bool showAll = gGameApp != nullptr && (gGameApp->mFlags & kAppShowBoundingBoxes) != 0;
    if (mSelected || showAll)
        DrawOutline();
}

void Bridge::DrawOutline()
{
    // The corner numbers are bits: 1 for the larger x, 2 for the larger y, 4 for the larger z.
    // Each pair differs in one bit, such as 1 and 3 along y. The first four edges close the lower
    // face, the next four the upper, and the last four join them.
    static constexpr uint16_t kEdges[24] = {0, 1, 1, 3, 3, 2, 2, 0, 4, 5, 5, 7, 7, 6, 6, 4, 0, 4, 1, 5, 2, 6, 3, 7};
    Vertex corners[8] = {};
    for (int i = 0; i < 8; ++i) {
        corners[i].SetPosition(mOutline[i].x, mOutline[i].y, mOutline[i].z);
        corners[i].SetColor(Color{0xFFFFFF00u});
    }
    // Scale first, then turn, then move: the outline corners are stored in model units, and
    // another order would skew or misplace the box.
    Transform world(mScale.x, 0.0f, 0.0f, 0.0f, mScale.y, 0.0f, 0.0f, 0.0f, mScale.z, 0.0f, 0.0f, 0.0f);
    world.Rotate(mOrientation);
    world.Translate(mPosition);
    gRenderer.SetWorldMatrix(world);
    gRenderer.SetMaterial(gRenderer.GetColorMaterial(Color{0xFFFFFF00u}));
    const HRESULT result = gRenderer.DrawIndexedPrimitive(D3DPT_LINELIST, D3DVT_LVERTEX, corners, 8, kEdges, 24, 0);
    if (result != 0) {
        gLogStream << "bad draw value: " << result << "\n";
        gLogStream.Flush();
    }
}

// Moves a position to one unit inside the nearest edge of the deck box and sets it to the height
// of the deck plane. A point in the middle of the deck is moved to the edge as well.
void Bridge::KeepOnDeck(Vector3& position)
{
    const float dx = position.x - mPosition.x;
    const float dy = position.y - mPosition.y;
    // World offset turned into the bridge's frame. With a heading of 90 degrees the stored sine is
    // -1 and the cosine 0, so an offset of (0, 5) becomes (5, 0), five units along the bridge's x
    // axis.
    const Vector2 local(dx * mCosHeading - dy * mSinHeading, dy * mCosHeading + dx * mSinHeading);

    const float x0 = mBoxMin.x;
    const float y0 = mBoxMin.y;
    const float x1 = mBoxMax.x;
    const float y1 = mBoxMax.y;
    // Edges in order, each with its inward direction.
    const Vector2 starts[4] = {{x0, y0}, {x0, y0}, {x1, y1}, {x1, y1}};
    const Vector2 ends[4] = {{x1, y0}, {x0, y1}, {x0, y1}, {x1, y0}};
    const Vector2 inwards[4] = {{0.0f, 1.0f}, {1.0f, 0.0f}, {0.0f, -1.0f}, {-1.0f, 0.0f}};
    int nearest = 0;
    // On equal distances the earlier edge in the list is kept.
    float best = PointSegmentDistanceSquared(local, starts[0], ends[0]);
    for (int i = 1; i < 4; ++i) {
        const float d = PointSegmentDistanceSquared(local, starts[i], ends[i]);
        if (d < best) {
            best = d;
            nearest = i;
        }
    }
    // The start point is shifted one unit inwards, which carries the whole edge line onto the
    // deck.
    const Vector2 a = starts[nearest] + inwards[nearest];
    const Vector2 edge = ends[nearest] - starts[nearest];
    const float lengthSquared = edge.x * edge.x + edge.y * edge.y;
    const float length = std::sqrt(lengthSquared);
    // Keeps the point one unit away from the corners too: on an edge of 10 the margin is 0.1 and t
    // runs from 0.1 to 0.9. An edge shorter than 2 has no room for that and gets its middle; a
    // larger margin would cross the limits of the clamp.
    const float margin = length >= 2.0f ? 1.0f / length : 0.5f;
    // An edge of no length takes the middle rather than divide by zero.
    float t = lengthSquared > 0.0f ? ((local.x - a.x) * edge.x + (local.y - a.y) * edge.y) / lengthSquared : 0.5f;
    t = std::clamp(t, margin, 1.0f - margin);
    const Vector2 onEdge = a + t * edge;

    // The reverse of the turn at the top: (5, 0) at a heading of 90 degrees comes back as (0, 5).
    position.x = onEdge.x * mCosHeading + onEdge.y * mSinHeading + mPosition.x;
    position.y = onEdge.y * mCosHeading - onEdge.x * mSinHeading + mPosition.y;
    // The deck's upward direction. The height follows from the plane through the bridge's position
    // with this normal, solved for z, so a sloping deck gives a different height at each end.
    const Vector3 n = mOrientation.Rotate(Vector3(0.0f, 0.0f, 1.0f));
    if (std::fabs(n.z) < kFlatNormal)
        position.z = mPosition.z;
    else
        position.z = ((mPosition.x - position.x) * n.x + (mPosition.y - position.y) * n.y) / n.z + mPosition.z;
}

// Measures the deck and derives from it the ends, centre, radius and land areas. The order
// matters: the ends need the box, the areas need the ends, and registering needs the areas.
void Bridge::ComputeExtent()
{
    Terrain* terrain = WorldTerrain();
    const ContainmentInfo* land = terrain != nullptr ? terrain->mPathFinder.GetRecord(false) : nullptr;

    BoundingBox model(Vector3(0.0f, 0.0f, 0.0f), Vector3(0.0f, 0.0f, 0.0f));
    if (mModelKit != nullptr) {
        const BoundingBox box = mModelKit->GetBoundingBox(0, 0);
        // A box with its corners the wrong way round holds no model; the zero box then stays, so
        // that it cannot upset the minimum and maximum below.
        if (box.mMin.x <= box.mMax.x && box.mMin.y <= box.mMax.y && box.mMin.z <= box.mMax.z)
            model = box;
    }
    const Vector3 modelMin = Multiply(model.mMin, mScale);
    const Vector3 modelMax = Multiply(model.mMax, mScale);

    Vector3 deckMin;
    Vector3 deckMax;
    // A laid deck runs along the bridge's x axis from its position to the target length, not the
    // current one, so the ends are right while the deck is still growing.
    if (mIsLaid) {
        deckMin = Vector3(std::min(0.0f, modelMin.x), modelMin.y - kEndMargin, modelMin.z);
        deckMax = Vector3(std::max(mTargetLength, modelMax.x), modelMax.y + kEndMargin, modelMax.z);
    } else {
        const Vector3 axis3 = mOrientation.Rotate(Vector3(0.0f, 1.0f, 0.0f));
        const Vector2 axis(axis3.x, axis3.y);
        const Vector2 origin(mPosition.x, mPosition.y);
        // For a unit quaternion the negated vector part gives the reverse turn, from world to
        // bridge.
        Quat toLocal = mOrientation;
        toLocal.x = -toLocal.x;
        toLocal.y = -toLocal.y;
        toLocal.z = -toLocal.z;
        // Walks from the bridge's position along its y axis until it meets land, then kDeckMargin
        // farther onto the bank. Without land data it goes the full number of steps; the areas
        // below then come out as -1 and the bridge is not registered.
        auto walk = [&](float sign) {
            Vector2 p = origin;
            for (int step = 0; step < kMaxLandSteps && !InLand(land, p); ++step)
                p = p + sign * axis;
            p = p + (sign * kDeckMargin) * axis;
            const Vector2 d = p - origin;
            return toLocal.Rotate(Vector3(d.x, d.y, 0.0f));
        };
        const Vector3 back = walk(-1.0f);
        const Vector3 forward = walk(1.0f);
        // The box takes in the model as well as both walks, so a model longer than the gap is
        // still covered.
        deckMin = Vector3(modelMin.x - kDeckMargin, std::min({back.y, forward.y, modelMin.y}), modelMin.z);
        deckMax = Vector3(modelMax.x + kDeckMargin, std::max({back.y, forward.y, modelMax.y}), modelMax.z);
    }
    mBoxMin = deckMin;
    mBoxMax = deckMax;

    // The ends lie a margin beyond the box, so that the area lookups test the ground on each bank.
    // A laid bridge has them along x, the other kind along y.
    const Vector3 localA = mIsLaid ? Vector3(deckMin.x - kEndMargin, 0.0f, 0.0f) : Vector3(0.0f, deckMin.y - kEndMargin, 0.0f);
    const Vector3 localB = mIsLaid ? Vector3(deckMax.x + kEndMargin, 0.0f, 0.0f) : Vector3(0.0f, deckMax.y + kEndMargin, 0.0f);
    const Vector3 worldA = mOrientation.Rotate(localA) + mPosition;
    const Vector3 worldB = mOrientation.Rotate(localB) + mPosition;
    mEndA = Vector2(worldA.x, worldA.y);
    mEndB = Vector2(worldB.x, worldB.y);

    // Force 1 opens entry 0, up to force 4 and entry 3; force 0 opens them all. Entries opened
    // earlier are not closed here.
    if (mForce >= 1 && mForce <= 4)
        mOpenToForce[mForce - 1] = 1;
    else if (mForce == 0)
        std::fill(std::begin(mOpenToForce), std::end(mOpenToForce), static_cast<uint8_t>(1));

    mSinHeading = std::sin(-mHeading);
    mCosHeading = std::cos(-mHeading);
    const Vector2 span = mEndA - mEndB;
    // A quarter of the squared length is the square of half of it: a span of (6, 8) is 10 long and
    // gives 25, a radius of 5 about the centre.
    mRadiusSquared = 0.25f * (span.x * span.x + span.y * span.y);
    mCentre = 0.5f * (mEndA + mEndB);

    if (mIsLaid) {
        const float sx = mScale.x != 0.0f ? mScale.x : 1.0f;
        // The deck was measured in world units, and the object's box is kept in model units.
        mBox.SetCorners(deckMin * (1.0f / sx), deckMax * (1.0f / sx));
        // The radius is measured from the bridge's origin, not the middle of the box, because a
        // laid deck reaches out to one side of it.
        const Vector3 extent(std::max(std::fabs(mBox.mMin.x), std::fabs(mBox.mMax.x)),
                             std::max(std::fabs(mBox.mMin.y), std::fabs(mBox.mMax.y)),
                             std::max(std::fabs(mBox.mMin.z), std::fabs(mBox.mMax.z)));
        mBoundingRadius = std::sqrt(extent.x * extent.x + extent.y * extent.y + extent.z * extent.z);
        // The bits of i choose the corner: 5 is the larger x, the smaller y and the larger z. The
        // edge table in DrawOutline depends on this numbering.
        for (int i = 0; i < 8; ++i)
            mOutline[i] = Vector3((i & 1) ? mBox.mMax.x : mBox.mMin.x, (i & 2) ? mBox.mMax.y : mBox.mMin.y,
                                  (i & 4) ? mBox.mMax.z : mBox.mMin.z);
    }

    mAreaA = AreaOf(land, mEndA);
    mAreaB = AreaOf(land, mEndB);
    // Both ends must lie in a land area, or there is nothing for a path to join. Measuring again
    // comes here with the same pointer, so RegisterBridge has to cope with a bridge it already
    // holds.
    if (mAreaA >= 0 && mAreaB >= 0 && terrain != nullptr)
        terrain->RegisterBridge(this);
}
