// Voices a force's sightings of enemy objects. Each force owns one. It keeps,
// per object its platoons see, the set of the force's platoon slots that see
// it; the first sighting of an object plays a radio voice for the local
// player's team. Entries no platoon of the force holds (sightings an ally
// reported) are swept every 3 s of game time. Its order queue stays empty.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "orders/Order.h"

class Force;
class GameObject;
class MessageArg;

class EnemySpottedAnnouncer : public OrderQueue
{
  public:
    static constexpr float kPurgeInterval = 3.0f;

    EnemySpottedAnnouncer() = default;

    // Binds force index 0..4 of the rules engine, once; while a force is
    // bound, stores the index and enables the announcer.
    virtual void SetForce(int force);
    // Purges the empty entries at most once per 3 s of game time.
    void Update(float dt) override;
    // 30 (spotted) and 31 (lost): object id, reporting platoon id; 1 for
    // each, plus the queue's own result.
    int HandleMessage(int number, MessageArg* a1, MessageArg* a2) override;
    virtual bool IsKnown(uint32_t id) const;
    // The entry's slot set; 0 and false when there is none.
    virtual bool GetEntry(uint32_t id, uint32_t& bits) const;

    void OnSpotted(uint32_t objectId, uint32_t reporterId);
    void OnLost(uint32_t objectId, uint32_t reporterId);

    // The voice of a first sighting, or empty for none; the draws are
    // made here.
    std::string ChooseVoice(const GameObject& spotted, bool recon) const;

    // Object id -> bit n set while the force's platoon in slot n sees it.
    std::map<uint32_t, uint32_t> mSpotted;
    Force* mForce = nullptr;
    int32_t mForceIndex = -1;
    // Game time of the last purge.
    float mLastPurge = 0.0f;

  private:
    // The reporter's platoon bit when it belongs to the bound force, else 0.
    uint32_t ReporterBit(const GameObject* reporter) const;
    bool IsReconReporter(uint32_t reporterId) const;
};
