// What the battle's platoon widgets (letters, platoon panel, map) ask of the
// game: the local force and its selected platoon, objects named by message
// arguments, the messages they send and the camera and cursor they move.
// Every function copes with a missing application, rules engine, arbiter,
// object manager, camera or display (it then does nothing or answers null).
#pragma once

#include <cstdint>

class Force;
class GameObject;
class MessageArg;
class Unit;

namespace PlatoonPanelLinks {

// The local force's selected platoon, or null.
Unit* LocalSelectedPlatoon();
// The platoon of the id, or null.
Unit* FindPlatoon(uint32_t id);
// An argument's object: its pointer, or the object of an unsigned id.
GameObject* ObjectOfArg(const MessageArg* arg);
// The platoon belongs to the local force: the force's list holds its id at
// its platoon index.
bool IsLocalPlatoon(const Unit* platoon);
// The game runs over the network (rules engine mode 2).
bool IsNetworked();
// Whether the local force has spotted a vehicle of the platoon that is not
// destroyed.
bool LocalForceSpotted(const Unit* platoon);

// Message 89 routed to the force (kind 2) with the platoon's id.
void RouteSelectPlatoon(int force, uint32_t platoonId);
// A message to an object by its id, as the arbiter addresses it.
void SendToObjectId(uint32_t id, int number, MessageArg* a1, MessageArg* a2);
// The platoon becomes the arbiter's selected platoon and the control panel
// shows it (null: nothing).
void SelectAndShow(Unit* platoon);
// The camera looks at the platoon and follows it.
void FocusAndFollow(Unit* platoon);
// The display cursor's kind, -1 without a cursor; setting a kind also sets
// its picture.
int GetCursorKind();
void SetCursorKind(int kind);

} // namespace PlatoonPanelLinks
