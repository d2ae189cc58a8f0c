// Voices a force's sightings of enemy objects. Each force owns one; it is
// made unbound and inactive, and binding it to a force index makes it active.
// Only what the force uses is declared here; the orders code implements it.
#pragma once

#include <cstdint>

class MessageArg;

class EnemySpottedAnnouncer
{
public:
    // The announcer's record of one announced sighting; defined with the
    // announcer itself.
    struct Entry;

    virtual ~EnemySpottedAnnouncer() = default;

    // Binds the announcer to force 0..4, once, and makes it active.
    virtual void SetForce(int force) = 0;
    // One tick while active.
    virtual void Update(float dt) = 0;
    // Messages 15, 30 and 31 passed on by the force; the result is the
    // force's.
    virtual int HandleMessage(int number, MessageArg* a1, MessageArg* a2) = 0;
    // Whether the object is among the announced sightings.
    virtual bool IsKnown(uint32_t id) const = 0;
    // The record of a sighting through entry; false, with null stored, when
    // there is none.
    virtual bool GetEntry(uint32_t id, Entry** entry) const = 0;

    bool mActive = false;
};
