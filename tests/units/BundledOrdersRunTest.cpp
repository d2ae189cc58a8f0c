// Orders at work in the bundled mission, played headless with fixed seeds:
// a platoon sent across the map by message 50, the two platoons facing each
// other on the road spotting, acquiring, spreading their fire and fighting
// until one of them is gone, a minefield laid and a bridge laid over the
// river's narrow stretch, and two runs alike.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "common/renderer/KitLibrary.h"
#include "common/renderer/KitModel.h"
#include "common/renderer/ModelKit.h"
#include "common/renderer/ModelPart.h"
#include "common/renderer/Renderer.h"
#include "core/MathConstants.h"
#include "fixtures/QuadrantWriter.h"
#include "fixtures/TempFolder.h"
#include "game/Force.h"
#include "game/GameMessages.h"
#include "game/MessageArg.h"
#include "game/RulesEngine.h"
#include "orders/MineWorkOrder.h"
#include "orders/MoveOrder.h"
#include "orders/Order.h"
#include "orders/PlatoonOrderController.h"
#include "orders/VehicleOrderController.h"
#include "terrain/ContainmentInfo.h"
#include "terrain/QuadrantFile.h"
#include "terrain/TerrainAtlas.h"
#include "tools/missions/BundledMissions.h"
#include "tools/sample_data/SampleData.h"
#include "tools/sample_data/TerrainSample.h"
#include "units/Actor.h"
#include "units/Bridgelayer.h"
#include "units/BundledBattle.h"
#include "units/Minefield.h"
#include "units/Unit.h"
#include "world/Bridge.h"
#include "world/FakeTerrain.h"


namespace bundledordersruntest {

// Stands in for one of a kit's parts: keeps the part's box and the world
// matrix of every draw.
class TracedPart : public ModelPart
{
public:
    explicit TracedPart(const BoundingBox& bounds) { mBounds = bounds; }
    bool Build(Mesh*, FaceFilter) override { return true; }
    bool Draw(int32_t, int32_t) override
    {
        mDrawn.push_back(gRenderer.mWorldMatrix);
        return true;
    }
    bool Relight(::Light&, bool) override { return true; }
    bool Relight(::Light&) override { return true; }
    void SetMaterial(Material*) override {}

    std::vector<D3DMATRIX> mDrawn;
};

// Stands in for the models of the named parts of a kit, and of every part
// below them, with traced parts until it goes.
class TracedParts
{
public:
    TracedParts(ModelKit& kit, std::initializer_list<const char*> names)
    {
        for (const char* name : names)
            if (KitModel* model = kit.FindPart(String(name)))
                Trace(*model);
    }
    ~TracedParts()
    {
        for (auto& [slot, original] : mSwapped)
            *slot = original;
    }
    TracedParts(const TracedParts&) = delete;
    TracedParts& operator=(const TracedParts&) = delete;

    const std::vector<std::unique_ptr<TracedPart>>& Parts() const { return mTraced; }
    size_t Draws() const
    {
        size_t draws = 0;
        for (const auto& part : mTraced)
            draws += part->mDrawn.size();
        return draws;
    }

private:
    void Trace(KitModel& model)
    {
        if (!mModels.insert(&model).second)
            return;
        for (ModelPart*& part : model.mParts) {
            if (part == nullptr)
                continue;
            mTraced.push_back(std::make_unique<TracedPart>(part->mBounds));
            mSwapped.push_back({&part, part});
            part = mTraced.back().get();
        }
        for (KitModel* child : model.mChildren)
            if (child != nullptr)
                Trace(*child);
    }

    std::set<KitModel*> mModels;
    std::vector<std::unique_ptr<TracedPart>> mTraced;
    std::vector<std::pair<ModelPart**, ModelPart*>> mSwapped;
};

// The stretches of the bridge's axis (from its position, along its own x)
// that its drawn parts cover, merged where they touch or overlap.
std::vector<std::pair<float, float>> DrawnStretches(Bridge& bridge)
{
    TracedParts traced(*bridge.mModelKit, {"Body", "Bridge Leaf", "Bridge End"});
    bridge.Draw(VisibleObject::kPassModels);

    const Vector3 axis = bridge.mOrientation.Rotate(Vector3(1.0f, 0.0f, 0.0f));
    std::vector<std::pair<float, float>> pieces;
    for (const auto& part : traced.Parts()) {
        const BoundingBox& box = part->mBounds;
        for (const D3DMATRIX& m : part->mDrawn) {
            float lo = 1e30f;
            float hi = -1e30f;
            for (int i = 0; i < 8; ++i) {
                const float x = (i & 1) ? box.mMax.x : box.mMin.x;
                const float y = (i & 2) ? box.mMax.y : box.mMin.y;
                const float z = (i & 4) ? box.mMax.z : box.mMin.z;
                const Vector3 world(x * m._11 + y * m._21 + z * m._31 + m._41, x * m._12 + y * m._22 + z * m._32 + m._42,
                                    x * m._13 + y * m._23 + z * m._33 + m._43);
                const float t = (world - bridge.mPosition).Dot(axis);
                lo = std::min(lo, t);
                hi = std::max(hi, t);
            }
            pieces.push_back({lo, hi});
        }
    }
    std::sort(pieces.begin(), pieces.end());
    std::vector<std::pair<float, float>> merged;
    for (const auto& piece : pieces) {
        if (!merged.empty() && piece.first <= merged.back().second + 0.01f)
            merged.back().second = std::max(merged.back().second, piece.second);
        else
            merged.push_back(piece);
    }
    return merged;
}

} // namespace bundledordersruntest

namespace {

using bundledtest::BundledBattle;
using bundledtest::WriteBundled;

// The bundled battle on a quadrant map of the sample's size
// (BundledBattle::UseMap).
class MappedBattle : public BundledBattle
{
public:
    MappedBattle(const std::string& mission, const TempFolder& folder, const fixtures::QuadrantWriter& map)
        : BundledBattle(mission, new KitLibrary)
    {
        mOpened = UseMap(folder.Path(), map);
    }

    bool Ready() const { return mLoaded && mOpened; }
    Unit* Platoon(int force, int slot) { return mWorld.Rules().GetForce(force)->GetPlatoon(slot); }
    // The map's own ground and decks, as the game's terrain gives them, and
    // its paths prepared as a mission load prepares them (message 13).
    void UseMapGroundAndPaths()
    {
        mWorld.mTerrain.mMapGround = true;
        mWorld.mTerrain.PreparePathfinding();
    }
    // Force 1's bridgelayer.
    Bridgelayer* Layer() { return dynamic_cast<Bridgelayer*>(Platoon(1, missions::kBridgelayerSlot)->GetVehicle(0)); }
    size_t SoundCount() const { return mWorld.mSounds->mPlayed.size(); }
    // Played names from index from on that contain any of the parts.
    std::vector<std::string> SoundsSince(size_t from, std::initializer_list<const char*> parts) const
    {
        std::vector<std::string> names;
        const auto& played = mWorld.mSounds->mPlayed;
        for (size_t i = from; i < played.size(); ++i)
            for (const char* part : parts)
                if (played[i].mName.find(part) != std::string::npos) {
                    names.push_back(played[i].mName);
                    break;
                }
        return names;
    }

private:
    bool mOpened = false;
};

fixtures::QuadrantWriter FlatMap()
{
    return BundledBattle::FlatMap();
}

float DistanceToPath(const Vector2& p, const Polygon& path)
{
    float best = 1e30f;
    for (int32_t i = 0; i + 1 < path.mPoints.mCount; ++i) {
        const Vector2 a = path.mPoints.mData[i];
        const Vector2 d = path.mPoints.mData[i + 1] - a;
        const float length2 = d.x * d.x + d.y * d.y;
        float t = length2 > 0.0f ? ((p.x - a.x) * d.x + (p.y - a.y) * d.y) / length2 : 0.0f;
        t = std::clamp(t, 0.0f, 1.0f);
        best = std::min(best, (p - (a + d * t)).Length());
    }
    return best;
}

Vector2 Flat(const Vector3& v)
{
    return Vector2(v.x, v.y);
}

class BundledOrdersRunTest : public ::testing::Test
{
protected:
    // The mission and, in the folder the battle runs in, the vehicles' kits
    // (the guns aim with their turrets).
    void SetUp() override
    {
        ASSERT_TRUE(sampledata::WriteVehicles(mFolder.Path()));
        mRidge1 = WriteBundled(mFolder, missions::kBundledMissions[0]);
    }

    static void SendMove(BundledBattle& battle, Unit& platoon, const Vector3& goal)
    {
        MessageArg a1(goal);
        MessageArg a2;
        battle.mWorld.Arb().SendToObject(&platoon, kMsgOrderMove, &a1, &a2);
    }

    TempFolder mFolder{"brannoch-orders-"};
    CurrentFolderGuard mCurrent{mFolder.Path()};
    std::string mRidge1;
};

// Force 1's second platoon, which the script sends to the compound, is sent
// 900 units south instead, by the land's south edge: the first 50 clears the
// script's order, the second queues the move. It keeps to the found path,
// completes once with one completion voice, and its vehicles stand on their
// wedge points facing the last leg's way.
TEST_F(BundledOrdersRunTest, SentPlatoonFollowsTheFoundPathAndEndsInWedge)
{
    MappedBattle battle(mRidge1, mFolder, sampledata::SampleQuadrantWriter());
    ASSERT_TRUE(battle.Ready());
    Unit* platoon = battle.Platoon(1, 1);
    ASSERT_NE(platoon->mOrderController, nullptr);
    battle.Play(1);
    ASSERT_EQ(platoon->mOrderController->GetFrontOrderType(), kOrderMoveToLocation);

    const Vector3 goal(platoon->mPosition.x, platoon->mPosition.y - 900.0f, 0.0f);
    SendMove(battle, *platoon, goal);
    EXPECT_EQ(platoon->mOrderController->GetOrderCount(), 0);
    const size_t before = battle.SoundCount();
    SendMove(battle, *platoon, goal);
    ASSERT_EQ(platoon->mOrderController->GetFrontOrderType(), kOrderMove);
    Polygon path;
    ASSERT_TRUE(platoon->mOrderController->GetFrontOrderRoute(path));
    ASSERT_GE(path.mPoints.mCount, 2);
    const Vector2 last = path.mPoints.mData[path.mPoints.mCount - 1];
    EXPECT_LT((last - Flat(goal)).Length(), 1.0f);
    const Vector2 lastLeg = last - path.mPoints.mData[path.mPoints.mCount - 2];
    const float finalHeading = std::atan2(lastLeg.y, lastLeg.x);

    // At most five minutes of game time; the reference position never
    // leaves the path (50 clears the on-path flag).
    float worst = 0.0f;
    int seconds = 0;
    for (; seconds < 300 && platoon->mOrderController->GetOrderCount() > 0; ++seconds) {
        battle.Play(10);
        worst = std::max(worst, DistanceToPath(Flat(platoon->mPosition), path));
    }
    ASSERT_EQ(platoon->mOrderController->GetOrderCount(), 0) << "still moving after " << seconds << " s";
    EXPECT_LT(worst, 50.0f);
    EXPECT_LT((Flat(platoon->mPosition) - Flat(goal)).Length(), 24.0f);
    EXPECT_LT(std::fabs(std::remainder(platoon->mHeading - finalHeading, kTwoPi)), 0.1f);

    // The vehicles close up on their wedge points.
    battle.Play(300);
    const float c = std::cos(platoon->mHeading);
    const float s = std::sin(platoon->mHeading);
    std::set<float> ranks;
    for (int slot = 0; slot < missions::kTanksPerPlatoon; ++slot) {
        SCOPED_TRACE(slot);
        const Actor* vehicle = platoon->GetVehicle(slot);
        ASSERT_NE(vehicle, nullptr);
        Vector2 wedge;
        platoon->GetFormationPosition(slot, c, s, platoon->mFormation, wedge);
        EXPECT_LT((Flat(vehicle->mPosition) - wedge).Length(), 10.0f);
        EXPECT_LT((vehicle->mController->mStationPoint - wedge).Length(), 0.01f);
        const Vector2 offset = wedge - Flat(platoon->mPosition);
        // In half units: a wedge's ranks stand 37.5 apart.
        ranks.insert(std::round(2.0f * (offset.x * c + offset.y * s)));
    }
    // Side by side in ranks, not in one file.
    EXPECT_EQ(ranks.size(), 2u);
    // One completion (message 47 and the voice come from the one Complete).
    EXPECT_EQ(battle.SoundsSince(before, {"va_md", "va_gd"}).size(), 1u);
}

// Slot 0 of each side, 500 apart on the road (BundledBattle::PlaceFacing). Force 1's human player has
// its other platoon selected, so both act by themselves.
TEST_F(BundledOrdersRunTest, FacingPlatoonsSpotAcquireSpreadFireAndFightItOut)
{
    MappedBattle battle(mRidge1, mFolder, FlatMap());
    ASSERT_TRUE(battle.Ready());
    battle.PlaceFacing();
    Force* local = battle.mWorld.Rules().GetForce(1);
    local->SelectPlatoon(battle.Platoon(1, 1));
    Unit* sides[2] = {battle.Platoon(1, 0), battle.Platoon(2, 0)};
    const auto enemyOf = [&](int i) { return sides[1 - i]; };
    const auto seesEnemy = [&](int i) {
        for (uint32_t slot = 0; slot < enemyOf(i)->GetVehicleCount(); ++slot)
            if (sides[i]->mContacts.count(enemyOf(i)->GetVehicle(slot)->mId) != 0)
                return true;
        return false;
    };

    float spotted[2] = {-1.0f, -1.0f};
    float acquired[2] = {-1.0f, -1.0f};
    bool spread[2] = {false, false};
    int loser = -1;
    float now = 0.0f;
    for (int tick = 0; tick < 3000 && loser < 0; ++tick) {
        battle.Play(1);
        now = battle.mWorld.mApp.mClock->mGameTime;
        for (int i = 0; i < 2; ++i) {
            if (spotted[i] < 0.0f && seesEnemy(i))
                spotted[i] = now;
            if (acquired[i] < 0.0f && sides[i]->mOrderController->mTargets.GetCount() > 0)
                acquired[i] = now;
            std::set<uint32_t> aims;
            for (uint32_t slot = 0; slot < sides[i]->GetVehicleCount(); ++slot) {
                const Actor* vehicle = sides[i]->GetVehicle(slot);
                if (vehicle->mDamageState != PhysicalObject::kDestroyed && vehicle->GetTargetId() != kNoObjectId)
                    aims.insert(vehicle->GetTargetId());
            }
            spread[i] = spread[i] || aims.size() >= 2;
            if (sides[i]->CountLiveVehicles() == 0)
                loser = i;
        }
    }
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_GE(spotted[i], 0.0f);
        EXPECT_LE(spotted[i], 12.0f);
        EXPECT_GE(acquired[i], spotted[i]);
        EXPECT_TRUE(spread[i]);
    }
    ASSERT_GE(loser, 0) << "no platoon destroyed after " << now << " s";
    EXPECT_GT(enemyOf(loser)->CountLiveVehicles(), 0);

    // Every loss reached the losing force with a killer.
    const Force* losing = battle.mWorld.Rules().GetForce(sides[loser]->mForce);
    for (uint32_t slot = 0; slot < sides[loser]->GetVehicleCount(); ++slot) {
        const uint32_t victim = sides[loser]->GetVehicle(slot)->mId;
        bool reported = false;
        for (const KillRecord* record : losing->mLosses)
            reported = reported || (record->mVictim == victim && record->mKiller != kNoObjectId);
        EXPECT_TRUE(reported) << victim;
    }
    // The loss steps run once, however long the wreck stays.
    const size_t lostVoicesBefore = battle.SoundsSince(0, {"va_pd"}).size();
    battle.Play(100);
    EXPECT_TRUE(sides[loser]->mDestroyedHandled);
    EXPECT_EQ(sides[loser]->mOrderController->mTargets.GetCount(), 0);
    EXPECT_TRUE(sides[loser]->mContacts.empty());
    EXPECT_EQ(battle.SoundsSince(0, {"va_pd"}).size(), lostVoicesBefore);
    EXPECT_EQ(lostVoicesBefore, sides[loser]->mForce == 1 ? 1u : 0u);
}

// The move and the fight together, twice: the same world and the same
// sounds in the same order.
TEST_F(BundledOrdersRunTest, TwoRunsLogTheSame)
{
    std::string digests[2];
    std::vector<std::string> sounds[2];
    for (int run = 0; run < 2; ++run) {
        MappedBattle battle(mRidge1, mFolder, sampledata::SampleQuadrantWriter());
        ASSERT_TRUE(battle.Ready());
        battle.mWorld.Rules().GetForce(1)->SelectPlatoon(battle.Platoon(1, 1));
        battle.Play(1);
        Unit* sent = battle.Platoon(1, 1);
        const Vector3 goal(sent->mPosition.x, sent->mPosition.y - 900.0f, 0.0f);
        SendMove(battle, *sent, goal);
        SendMove(battle, *sent, goal);
        battle.Play(600);
        digests[run] = battle.Digest();
        sounds[run] = battle.mWorld.mSounds->Names();
    }
    ASSERT_FALSE(digests[0].empty());
    EXPECT_TRUE(digests[0] == digests[1]) << "the worlds differ";
    EXPECT_EQ(sounds[0], sounds[1]);
}

// The bundled tanks lay no mines: one of the second platoon's is given
// the ability. Sent 400 south, the vehicle works 30 s of game time at the
// site before its force makes the field, then the order completes with one
// done voice.
TEST_F(BundledOrdersRunTest, MineOrderMakesAMinefieldAfterThirtySecondsOfWork)
{
    MappedBattle battle(mRidge1, mFolder, sampledata::SampleQuadrantWriter());
    ASSERT_TRUE(battle.Ready());
    Unit* platoon = battle.Platoon(1, 1);
    platoon->GetVehicle(2)->mAbilities |= kAbilityMines;
    battle.Play(1);
    const std::vector<Minefield*> placed = battle.mWorld.All<Minefield>();
    const Vector2 site(platoon->mPosition.x, platoon->mPosition.y - 400.0f);
    MessageArg a1;
    a1.SetVector2(site);
    MessageArg a2;
    battle.mWorld.Arb().SendToObject(platoon, kMsgOrderPlaceMines, &a1, &a2);
    ASSERT_EQ(platoon->mOrderController->GetFrontOrderType(), kOrderPlaceMines);
    const auto* order = static_cast<const MineWorkOrder*>(platoon->mOrderController->Front());
    const size_t before = battle.SoundCount();

    float workStart = -1.0f;
    float made = -1.0f;
    Minefield* field = nullptr;
    for (int tick = 0; tick < 3000 && platoon->mOrderController->GetOrderCount() > 0; ++tick) {
        battle.Play(1);
        const float now = battle.mWorld.mApp.mClock->mGameTime;
        if (platoon->mOrderController->GetOrderCount() > 0 && workStart < 0.0f &&
            order->mWorkState == MineWorkOrder::kWorking)
            workStart = now;
        for (Minefield* candidate : battle.mWorld.All<Minefield>())
            if (made < 0.0f && std::find(placed.begin(), placed.end(), candidate) == placed.end()) {
                made = now;
                field = candidate;
            }
    }
    ASSERT_EQ(platoon->mOrderController->GetOrderCount(), 0);
    ASSERT_GE(workStart, 0.0f);
    ASSERT_NE(field, nullptr);
    EXPECT_GE(made - workStart, 30.0f - 0.05f);
    EXPECT_LE(made - workStart, 30.0f + 0.15f);
    EXPECT_EQ(field->mForce, 1);
    EXPECT_LT((Flat(field->mPosition) - site).Length(), 8.0f + MineWorkOrder::kWanderRange * 1.5f);
    EXPECT_EQ(battle.mWorld.All<Minefield>().size(), placed.size() + 1);
    EXPECT_EQ(battle.SoundsSince(before, {"va_mdd1", "va_gd"}).size(), 1u);
}

// Ridge1's platoon of one bridgelayer stands west of the river's narrow
// stretch. Sent to the bank, it lays a "WolverineBridge" from the west bank
// to the east one and drives back.
TEST_F(BundledOrdersRunTest, DeployBridgeOrderLaysAWolverineBridgeOverTheRiver)
{
    MappedBattle battle(mRidge1, mFolder, sampledata::SampleQuadrantWriter());
    ASSERT_TRUE(battle.Ready());
    Unit* platoon = battle.Platoon(1, missions::kBridgelayerSlot);
    ASSERT_EQ(platoon->GetVehicleCount(), 1u);
    auto* layer = dynamic_cast<Bridgelayer*>(platoon->GetVehicle(0));
    ASSERT_NE(layer, nullptr);
    ASSERT_NE(layer->mController, nullptr);
    EXPECT_LT((Flat(platoon->mPosition) - Vector2(missions::kBridgelayersAt[0], missions::kBridgelayersAt[1])).Length(),
              1.0f);
    battle.Play(1);

    // The west bank of the narrow stretch lies 25 east of the click.
    MessageArg click;
    MessageArg none1;
    click.SetVector2(Vector2(missions::kBridgeSiteAt[0], missions::kBridgeSiteAt[1]));
    battle.mWorld.Arb().SendToObject(platoon, kMsgOrderDeployBridge, &click, &none1);
    ASSERT_EQ(platoon->mOrderController->GetFrontOrderType(), kOrderDeployBridge);
    for (int seconds = 0; seconds < 300 && platoon->mOrderController->GetOrderCount() > 0; ++seconds)
        battle.Play(10);
    ASSERT_EQ(platoon->mOrderController->GetOrderCount(), 0);
    EXPECT_TRUE(layer->mBridgeLaid);

    const std::vector<Bridge*> laid = battle.MadeFrom<Bridge>("WolverineBridge");
    ASSERT_EQ(laid.size(), 1u);
    EXPECT_EQ(laid[0]->mForce, 1);
    // One end on each bank, the water between.
    const ContainmentInfo* land = battle.mWorld.mTerrain.mPathFinder.GetRecord(false);
    ASSERT_NE(land, nullptr);
    int32_t west = -1;
    int32_t east = -1;
    int32_t middle = -1;
    const Vector2 a = laid[0]->mEndA.x < laid[0]->mEndB.x ? laid[0]->mEndA : laid[0]->mEndB;
    const Vector2 b = laid[0]->mEndA.x < laid[0]->mEndB.x ? laid[0]->mEndB : laid[0]->mEndA;
    // (The banks are one land area, joined at the ford far north.)
    EXPECT_TRUE(land->FindAreaContaining(a, west));
    EXPECT_TRUE(land->FindAreaContaining(b, east));
    const float river = sampledata::SampleRiverX(missions::kBridgeSiteAt[1]); // its middle there
    EXPECT_LT(a.x, river);
    EXPECT_GT(b.x, river);
    EXPECT_FALSE(land->FindAreaContaining((a + b) * 0.5f, middle));
    EXPECT_LE((b - a).Length(), 250.0f + 25.0f + 15.0f + 10.0f);
    // Back with its platoon, on the near side.
    EXPECT_LT((Flat(layer->mPosition) - Flat(platoon->mPosition)).Length(), 10.0f);
    EXPECT_LT(layer->mPosition.x, a.x);
}

// Ridge1's bridgelayer lays its bridge over the river's narrow stretch, takes
// it up and lays it again, each by its platoon's order. At the middle of the
// deck, over the water: whether a deck is found there; whether the ground
// there is the deck (above the water) or the river bed; whether a ground
// path from one bank to the other crosses there, and a platoon's move order
// to the far bank; whether a ground path to that point ends there, on the
// water, and whether the platoon may be ordered there at all. Taken up, the
// bridge carries and routes nothing (the banks are joined at the ford far
// north); laid again, it does.
TEST_F(BundledOrdersRunTest, ABridgeTakenUpCarriesAndRoutesNothingUntilItIsLaidAgain)
{
    MappedBattle battle(mRidge1, mFolder, sampledata::SampleQuadrantWriter());
    ASSERT_TRUE(battle.Ready());
    FakeTerrain& terrain = battle.mWorld.mTerrain;
    battle.UseMapGroundAndPaths();
    Unit* platoon = battle.Platoon(1, missions::kBridgelayerSlot);
    Bridgelayer* layer = battle.Layer();
    ASSERT_NE(layer, nullptr);
    battle.Play(1);

    auto playOrder = [&](int number, MessageArg& a1, MessageArg& a2) {
        battle.mWorld.Arb().SendToObject(platoon, number, &a1, &a2);
        ASSERT_EQ(platoon->mOrderController->GetOrderCount(), 1) << number;
        for (int seconds = 0; seconds < 300 && platoon->mOrderController->GetOrderCount() > 0; ++seconds)
            battle.Play(10);
        ASSERT_EQ(platoon->mOrderController->GetOrderCount(), 0) << number;
    };
    auto lay = [&] {
        MessageArg click;
        click.SetVector2(Vector2(missions::kBridgeSiteAt[0], missions::kBridgeSiteAt[1]));
        MessageArg none;
        playOrder(kMsgOrderDeployBridge, click, none);
    };

    lay();
    ASSERT_TRUE(layer->mBridgeLaid);
    std::vector<Bridge*> laid = battle.MadeFrom<Bridge>("WolverineBridge");
    ASSERT_EQ(laid.size(), 1u);
    Bridge* first = laid[0];
    // The deck's middle, and a point on each bank 60 beyond its ends.
    const Vector2 site = first->mCentre;
    const Vector3 over(site.x, site.y, 0.0f);
    const Vector2 west = first->mEndA.x < first->mEndB.x ? first->mEndA : first->mEndB;
    const Vector2 east = first->mEndA.x < first->mEndB.x ? first->mEndB : first->mEndA;
    const Vector2 eastward = (east - west) * (1.0f / (east - west).Length());
    const Vector2 nearBank = west - eastward * 60.0f;
    const Vector2 farBank = east + eastward * 60.0f;
    const float bed = terrain.GetTerrainHeight(over);
    ASSERT_LT(bed, terrain.GetWaterLevel()) << "the middle lies over the river";
    auto atSite = [&](const Polygon& path) { return path.mPoints.mCount >= 2 && DistanceToPath(site, path) < 30.0f; };

    struct Row
    {
        const char* stage;
        bool deckFound;
        bool standsOnDeck;
        bool pathAcrossAtSite;
        bool moveAcrossAtSite;
        bool pathEndsOnWater;
        bool moveToSiteValid;
    };
    auto check = [&](const Row& row) {
        SCOPED_TRACE(row.stage);
        EXPECT_EQ(terrain.FindBridgeAt(over) != nullptr, row.deckFound);
        const float height = terrain.GetHeight(over);
        EXPECT_EQ(height > terrain.GetWaterLevel(), row.standsOnDeck) << "height " << height << ", bed " << bed;
        if (!row.standsOnDeck) {
            EXPECT_FLOAT_EQ(height, bed);
        }
        Polygon across;
        EXPECT_TRUE(terrain.FindPath(nearBank, farBank, across, false, platoon->mForce));
        EXPECT_EQ(atSite(across), row.pathAcrossAtSite) << "path of " << across.mPoints.mCount << " points";
        const MoveOrder move(platoon->mId, Vector3(farBank.x, farBank.y, 0.0f));
        EXPECT_TRUE(move.IsValid());
        EXPECT_EQ(atSite(move.mPath), row.moveAcrossAtSite);
        Polygon onto;
        terrain.FindPath(nearBank, site, onto, false, platoon->mForce);
        ASSERT_GE(onto.mPoints.mCount, 1);
        const Vector2 end = onto.mPoints.mData[onto.mPoints.mCount - 1];
        EXPECT_EQ((end - site).Length() < 30.0f, row.pathEndsOnWater) << "ends at " << end.x << ", " << end.y;
        EXPECT_EQ(platoon->IsOrderValid(kMsgOrderMove, true, site, false, nullptr), row.moveToSiteValid);
    };

    check({"laid", true, true, true, true, true, true});

    MessageArg nothing;
    MessageArg bridgeId(first->mId);
    playOrder(kMsgOrderRetrieveBridge, nothing, bridgeId);
    ASSERT_FALSE(layer->mBridgeLaid);
    check({"taken up", false, false, false, false, false, false});

    lay();
    ASSERT_TRUE(layer->mBridgeLaid);
    laid = battle.MadeFrom<Bridge>("WolverineBridge");
    ASSERT_EQ(laid.size(), 2u);
    check({"laid again", true, true, true, true, true, true});
    EXPECT_EQ(terrain.FindBridgeAt(over), laid[1]);
}


// The sample map's lake and its bay are two obstacle areas that overlap;
// the mission load merges them into one. Force 1's second platoon, sent
// from its start to the far side of the lake (straight through the water),
// is routed round the lake and the bay as one obstacle, and none of its
// vehicles ever drives into either.
TEST_F(BundledOrdersRunTest, PlatoonSentPastTheLakeDrivesRoundTheLakeAndItsBay)
{
    MappedBattle battle(mRidge1, mFolder, sampledata::SampleQuadrantWriter());
    ASSERT_TRUE(battle.Ready());
    battle.mWorld.mTerrain.PreparePathfinding();
    const sampledata::SampleOutlines outlines = sampledata::SampleAreaOutlines();
    Polygon water[2];
    for (int i = 0; i < 2; ++i) {
        for (const auto& [x, y] : i == 0 ? outlines.lake : outlines.bay)
            water[i].mPoints.At(water[i].mPoints.mCount) = Vector2(x, y);
        water[i].UpdateDerived();
    }
    Unit* platoon = battle.Platoon(1, 1);
    battle.Play(1);
    const Vector3 goal(1750.0f, 3950.0f, 0.0f);
    ASSERT_TRUE(water[0].CrossesBoundary(Flat(platoon->mPosition), Flat(goal)));
    SendMove(battle, *platoon, goal);
    SendMove(battle, *platoon, goal);
    ASSERT_EQ(platoon->mOrderController->GetFrontOrderType(), kOrderMove);
    Polygon path;
    ASSERT_TRUE(platoon->mOrderController->GetFrontOrderRoute(path));
    ASSERT_GT(path.mPoints.mCount, 2);
    for (int32_t i = 0; i + 1 < path.mPoints.mCount; ++i)
        for (const Polygon& area : water)
            EXPECT_FALSE(area.CrossesBoundary(path.mPoints.mData[i], path.mPoints.mData[i + 1])) << "leg " << i;
    int seconds = 0;
    for (; seconds < 400 && platoon->mOrderController->GetOrderCount() > 0; ++seconds) {
        battle.Play(10);
        for (int slot = 0; slot < Unit::kVehicleSlots; ++slot) {
            const Actor* vehicle = platoon->GetVehicle(slot);
            for (const Polygon& area : water) {
                ASSERT_FALSE(vehicle != nullptr && area.Contains(Flat(vehicle->mPosition)))
                    << "vehicle " << slot << " in the water at " << seconds << " s";
            }
        }
    }
    EXPECT_EQ(platoon->mOrderController->GetOrderCount(), 0) << "still moving after " << seconds << " s";
    EXPECT_LT((Flat(platoon->mPosition) - Flat(goal)).Length(), 60.0f);
}

// Ridge1's bridgelayer lays its bridge over the river's narrow stretch. Once
// the deck is out, the bridge as drawn reaches from its start on the near
// bank to its end on the far one in one piece, with its far end no more than
// a short overhang past the end, and every point of that line is on its deck
// for the ground vehicles.
TEST_F(BundledOrdersRunTest, ALaidBridgeIsDrawnAndCarriesFromBankToBank)
{
    MappedBattle battle(mRidge1, mFolder, sampledata::SampleQuadrantWriter());
    ASSERT_TRUE(battle.Ready());
    FakeTerrain& terrain = battle.mWorld.mTerrain;
    battle.UseMapGroundAndPaths();
    Unit* platoon = battle.Platoon(1, missions::kBridgelayerSlot);
    battle.Play(1);
    MessageArg click;
    click.SetVector2(Vector2(missions::kBridgeSiteAt[0], missions::kBridgeSiteAt[1]));
    MessageArg none;
    battle.mWorld.Arb().SendToObject(platoon, kMsgOrderDeployBridge, &click, &none);
    for (int seconds = 0; seconds < 300 && platoon->mOrderController->GetOrderCount() > 0; ++seconds)
        battle.Play(10);
    ASSERT_EQ(platoon->mOrderController->GetOrderCount(), 0);
    const std::vector<Bridge*> laid = battle.MadeFrom<Bridge>("WolverineBridge");
    ASSERT_EQ(laid.size(), 1u);
    Bridge& bridge = *laid[0];
    ASSERT_NE(bridge.mModelKit, nullptr) << "the bundled bridge kit did not bind";
    const float span = bridge.mTargetLength;
    ASSERT_GT(span, 60.0f);
    EXPECT_GE(bridge.mDeckLength, span) << "the deck is not out yet";

    const std::vector<std::pair<float, float>> drawn = bundledordersruntest::DrawnStretches(bridge);
    ASSERT_FALSE(drawn.empty()) << "nothing of the bridge was drawn";
    std::string pieces;
    for (const auto& [lo, hi] : drawn)
        pieces += " [" + std::to_string(lo) + ", " + std::to_string(hi) + "]";
    EXPECT_EQ(drawn.size(), 1u) << "the drawn bridge has gaps:" << pieces;
    EXPECT_LE(drawn.front().first, 0.5f) << pieces;
    EXPECT_GE(drawn.front().second, span - 0.5f) << "span " << span << ", drawn" << pieces;
    EXPECT_LE(drawn.back().second, span + 30.0f) << "span " << span << ", drawn" << pieces;

    const Vector3 axis = bridge.mOrientation.Rotate(Vector3(1.0f, 0.0f, 0.0f));
    const Vector2 along = Vector2(axis.x, axis.y) * (1.0f / Vector2(axis.x, axis.y).Length());
    const float flatSpan = span * Vector2(axis.x, axis.y).Length();
    for (float t = 0.0f; t <= flatSpan; t += 5.0f) {
        const Vector2 p = Flat(bridge.mPosition) + along * t;
        EXPECT_EQ(terrain.FindBridgeAt(Vector3(p.x, p.y, 0.0f)), &bridge) << "at " << t << " of " << flatSpan;
    }
}

// A bridgelayer of each side lays its bridge over ridge1's river by its
// platoon's order and takes it up again, played at 60 frames a second.
// Every frame draws a bridge: the one the vehicle carries or the one laid
// over the river. (The vehicle's arm has its last phase behind it before
// the order lays the bridge, and the laid one goes at once when it is
// taken up.)
TEST_F(BundledOrdersRunTest, EveryFrameOfLayingAndTakingUpDrawsABridge)
{
    struct Case
    {
        const missions::BundledMission* mission;
        const char* layer;
        const char* bridge;
    };
    const Case cases[] = {
        {&missions::kBundledMissions[0], "BridgeTank", "WolverineBridge"},
        {&missions::kChinaCampaignMissions[0], missions::kChinaBridgelayerTemplate, "MTU72Bridge"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mission->mName);
        MappedBattle battle(WriteBundled(mFolder, *c.mission), mFolder, sampledata::SampleQuadrantWriter());
        ASSERT_TRUE(battle.Ready());
        battle.UseMapGroundAndPaths();
        Unit* platoon = battle.Platoon(1, missions::kBridgelayerSlot);
        Bridgelayer* layer = battle.Layer();
        ASSERT_NE(layer, nullptr);
        ASSERT_EQ(layer->mTemplateName, String(c.layer));
        ASSERT_NE(layer->mModelKit, nullptr);
        battle.Play(1);

        // What one frame draws of the bridges, carried and laid.
        const auto bridgeDraws = [&] {
            size_t draws = 0;
            {
                bundledordersruntest::TracedParts carried(*layer->mModelKit, {"Bridge1", "Bridge2"});
                layer->Draw(VisibleObject::kPassModels);
                draws += carried.Draws();
            }
            for (Bridge* bridge : battle.MadeFrom<Bridge>(c.bridge)) {
                bundledordersruntest::TracedParts laid(*bridge->mModelKit, {"Body"});
                bridge->Draw(VisibleObject::kPassModels);
                draws += laid.Draws();
            }
            return draws;
        };
        const auto playOrder = [&](int number, MessageArg& a1, MessageArg& a2) {
            battle.mWorld.Arb().SendToObject(platoon, number, &a1, &a2);
            ASSERT_EQ(platoon->mOrderController->GetOrderCount(), 1) << number;
            constexpr float kFrame = 1.0f / 60.0f;
            for (int frame = 0; frame < 60 * 300 && platoon->mOrderController->GetOrderCount() > 0; ++frame) {
                battle.mWorld.AdvanceClock(kFrame);
                battle.mWorld.Objects().Update(kFrame);
                battle.mWorld.Arb().Update(kFrame);
                ASSERT_GT(bridgeDraws(), 0u)
                    << "order " << number << ", frame " << frame << ": no bridge drawn, the arm's clock at "
                    << layer->mBridgeClock << ", laid " << layer->mBridgeLaid;
            }
            ASSERT_EQ(platoon->mOrderController->GetOrderCount(), 0) << number;
        };

        MessageArg click;
        click.SetVector2(Vector2(missions::kBridgeSiteAt[0], missions::kBridgeSiteAt[1]));
        MessageArg none;
        playOrder(kMsgOrderDeployBridge, click, none);
        ASSERT_TRUE(layer->mBridgeLaid);
        const std::vector<Bridge*> laid = battle.MadeFrom<Bridge>(c.bridge);
        ASSERT_EQ(laid.size(), 1u);
        MessageArg nothing;
        MessageArg bridgeId(laid[0]->mId);
        playOrder(kMsgOrderRetrieveBridge, nothing, bridgeId);
        EXPECT_FALSE(layer->mBridgeLaid);
        EXPECT_FALSE(laid[0]->mActive);
    }
}

} // namespace
