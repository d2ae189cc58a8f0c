// What the order kinds share: sending to objects by id, the platoon's
// finished-order script handler, the radio voices, and the checks the body
// readers make on hostile stored forms.
#pragma once

#include <cstdint>
#include <istream>
#include <string>

class GameObject;
class MessageArg;
class Unit;

// Through the arbiter, addressed to the object (local ids go straight to
// its handler); nothing when the id names no object or there is no arbiter.
void SendOrderMessage(uint32_t id, int number, MessageArg* a1, MessageArg* a2);
void SendOrderMessage(GameObject* object, int number, MessageArg* a1, MessageArg* a2);
// Message 47 (order finished) to the platoon, both arguments empty.
void SendOrderFinished(uint32_t unitId);

// Queues the platoon's mission-script handler for finished orders (script
// variable 7) with the platoon's id and force index, when it has one.
void QueueFinishedOrderScript(const Unit* unit);

// One line for a change of an order's work state: the order, its platoon,
// the old and the new state and why. Written only at the verbose level:
// work states change every few battle frames.
void LogWorkStateChange(const char* order, uint32_t unitId, const char* from, const char* to, const char* why);

// Whether the force is the local player's.
bool IsLocalPlayerForce(int force);
// The voice prefix of the local force: "ca_" for side 2, else "va_".
const char* VoicePrefix();
// Replaces the '#' five characters before the end of name by digit.
void SetVoiceDigit(std::string& name, char digit);
// Plays a radio voice: the language folder, a backslash and the name, as a
// 2-D sound at the 2-D volume, not restarted while it plays.
void PlayOrderVoice(const std::string& name);
// The completion bark of an order: prefix + stem + "#.wav" with '0' + a draw
// of 1..digits; one time in three "gd#.wav" with '1' + a draw of 0..1. The
// draws come from the game's generator.
std::string CompletionVoice(const char* stem, int digits);
// One time in three, prefix + "gd#.wav" with '1' + a draw of 0..1 in place
// of name; the draws come from the game's generator.
std::string MaybeGeneralDoneVoice(std::string name);
// An inclusive draw from the game's generator; low without one.
int OrderRandomInt(int low, int high);
