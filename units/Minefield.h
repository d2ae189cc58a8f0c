// A square field of mines, 240 units on a side, that belongs to a force.
// Moving enemy ground vehicles inside the square risk a mine hit at each
// check; a hit is a shell made on the spot and aimed at the vehicle. The
// field is drawn as 100 small mines, green for the local team and brown for
// the others, once the local force has spotted it. Message 23 clears it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <istream>
#include <ostream>

#include "core/Vector3.h"
#include "world/VisibleObject.h"

class Actor;
class ModelKit;

class Minefield : public VisibleObject
{
public:
    // Half the side of the square, in the field's own frame.
    static constexpr float kHalfSize = 120.0f;
    // The half diagonal (120 sqrt 2): the radius of the vehicle query and
    // of the bounding sphere.
    static const float kRadius;
    static constexpr int kMineCount = 100;
    static constexpr int kMineRows = 10;
    static constexpr float kMineSpacing = 24.0f;
    static constexpr float kMineJitter = 12.0f;
    static constexpr float kMineDepth = 1.5f;
    // Seed of the mine layout shared by every minefield.
    static constexpr uint32_t kMineLayoutSeed = 1;
    static constexpr float kMineScale = 0.1f;
    static constexpr uint32_t kDefaultDamage = 900;
    // Damage kind of a mine hit.
    static constexpr uint32_t kDamageKind = 1;
    // A check comes at most this long after the one before (half a second
    // and a draw of up to one): no check lies further ahead of the clock.
    static constexpr float kLongestCheckPause = 1.5f;
    // Bytes Minefield adds to the binary state and to the template record.
    static constexpr int kStateSize = 10;
    static constexpr int kTemplateSize = 4;
    // Bits of a spotted byte.
    static constexpr uint8_t kSpottedOnMap = 0x1;
    static constexpr uint8_t kSpottedInView = 0x2;
    static constexpr const char* kFriendlyMineKit = "Models\\Mine\\greenmine.kit";
    static constexpr const char* kEnemyMineKit = "Models\\Mine\\brownmine.kit";

    // The class table makes armed fields.
    explicit Minefield(bool armed = true);
    // Copies the armed, cleared, damage and check-time fields and the
    // attached byte; not spotted, no mine model until BindResources.
    Minefield(const Minefield& other);
    // Leaves the object manager's minefield table.
    ~Minefield() override;

    GameObject* Clone() const override;
    // Chooses the mine model by team and builds the shared mine layout once.
    void BindResources(FILE* file) override;
    // The visible object's update, then the trigger check where the battle
    // runs (single player or the server). The field's first tick writes its
    // log line: a field the mission places, read while the briefing or the
    // loading screen is up, shows in the log when the battle begins.
    void Update(float dt) override;
    bool ReadState(std::istream& in) override;
    bool DumpState(std::ostream& out) override;
    bool LoadState(std::istream& in) override;
    bool SaveState(std::ostream& out) override;
    // 23 clears the field (1); every other number goes to the base and
    // answers its result plus 1.
    int HandleMessage(int number, MessageArg* a1, MessageArg* a2) override;
    // The visible object's record, then the damage (uint32).
    bool ReadTemplate(FILE* file) override;
    // Enters the minefield table, then the visible object's tables, once.
    void Register() override;
    // The 100 mines on the ground, when armed, not cleared, on visible
    // terrain and spotted by the local force in the 3-D view.
    void Draw(int32_t pass) override;

    // Whether the point lies in the square (boundary inside), in the
    // field's frame turned by its heading.
    bool Contains(const Vector3& point) const;
    // Bit 0x1 of force 1..4's spotted byte; false for other forces.
    bool IsSpottedBy(int force) const;
    // Force 1..4's spotted byte, 0 for other forces; SetSpotted ignores
    // other forces.
    uint8_t GetSpotted(int force) const;
    void SetSpotted(int force, uint8_t bits);
    // Why a stored next check time is one no battle holds (not a number, or
    // before the battle's start), or null. The state readers refuse such a
    // time.
    static const char* StoredCheckTimeFault(float time);
    // The same, and also a time further ahead of a battle whose clock stands
    // at gameTime than a field ever sets its check: it would keep the field
    // from blasting for as long as the battle goes on. A journal's load
    // refuses such a time once it has read the battle's clock, which
    // follows the objects.
    static const char* CheckTimeFault(float time, float gameTime);
    // Armed and not cleared: the field triggers and is drawn.
    bool IsLive() const { return mArmed && !mCleared; }
    // Whether the vehicle sets off a mine at this check. The draw of the
    // game's random generator is made for every active, intact vehicle, as
    // the check order asks.
    bool Triggers(Actor& vehicle);
    // Makes the hit on the vehicle: a local shell with its launcher,
    // position, orientation, target and damage; false when none is made.
    bool Detonate(Actor& vehicle);

    // The shared layout of mine offsets in a field's frame, built once per
    // run by the first field that binds its resources.
    static const Vector3* GetMineLayout() { return sMineLayout; }
    static bool IsMineLayoutBuilt() { return sMineLayoutBuilt; }
    static void BuildMineLayout();

    // Fields, in declaration order.
    uint8_t mSpotted[4];
    float mNextCheckTime; // game seconds
    bool mArmed;
    ModelKit* mMineKit; // not owned
    bool mCleared;
    uint32_t mDamage;

private:
    // The trigger check of one tick.
    void CheckTriggers();

    // Not stored, not copied: whether this field's line is in the log.
    bool mLogged = false;

    static Vector3 sMineLayout[kMineCount];
    static bool sMineLayoutBuilt;
};
