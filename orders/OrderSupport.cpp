/*
 * Helpers through which orders send messages, queue the finished-order script and choose and play
 * voices. The world's services are looked up on each call, and a missing one makes the call do
 * nothing or return a default. A voice name starts with a '#' placeholder that SetVoiceDigit fills
 * in, may be swapped for a general one, and gets its folder only in PlayOrderVoice.
 */
#include "orders/OrderSupport.h"

#include <utility>

#include "core/LogLevel.h"
#include "core/LogStream.h"
#include "core/RandomGenerator.h"
#include "game/Arbiter.h"
#include "game/GameMessages.h"
#include "game/MessageArg.h"
#include "game/RulesEngine.h"
#include "game/ScriptVM.h"
#include "sound/ZemvaraSoundManager.h"
#include "units/Unit.h"
#include "world/StateFields.h"
#include "world/WorldAccess.h"

void SendOrderMessage(uint32_t id, int number, MessageArg* a1, MessageArg* a2)
{
    if (Arbiter* arbiter = WorldArbiter())
        arbiter->SendToObjectId(id, number, a1, a2);
}

void SendOrderMessage(GameObject* object, int number, MessageArg* a1, MessageArg* a2)
{
    if (Arbiter* arbiter = WorldArbiter())
        arbiter->SendToObject(object, number, a1, a2);
}

void SendOrderFinished(uint32_t unitId)
{
    MessageArg none1;
    MessageArg none2;
    SendOrderMessage(unitId, kMsgOrderFinished, &none1, &none2);
}

void QueueFinishedOrderScript(const Unit* unit)
{
    constexpr int kFinishedOrderEvent = 7;
    Arbiter* arbiter = WorldArbiter();
    if (unit == nullptr || arbiter == nullptr)
        return;
    // A negative value means the unit has no handler for this event.
    const int32_t handler = unit->GetScriptVariable(kFinishedOrderEvent);
    if (handler < 0)
        return;
    ScriptInvocation invocation;
    invocation.mEntry = handler;
    invocation.mArgumentCount = 2;
    // The handler receives the unit id first and its force second; mArgumentCount must match the
    // slots filled.
    invocation.mArguments[0] = static_cast<int32_t>(unit->mId);
    invocation.mArguments[1] = unit->mForce;
    arbiter->QueueScriptInvocation(invocation);
}

bool IsLocalPlayerForce(int force)
{
    const RulesEngine* rules = WorldRules();
    // Without rules no force counts as local.
    return rules != nullptr && rules->mLocalForce == force;
}

const char* VoicePrefix()
{
    const RulesEngine* rules = WorldRules();
    return rules != nullptr && rules->GetLocalForceSide() == 2 ? "ca_" : "va_";
}

void SetVoiceDigit(std::string& name, char digit)
{
    // In "va_gd#.wav", 10 characters long, this picks index 5, the '#'. Shorter names than the
    // suffix are left alone.
    constexpr size_t kDigitFromEnd = 5; // "#.wav"
    if (name.size() >= kDigitFromEnd)
        name[name.size() - kDigitFromEnd] = digit;
}

void LogWorkStateChange(const char* order, uint32_t unitId, const char* from, const char* to, const char* why)
{
    if (!IsLogVerbose())
        return;
    gLogStream << order << ": platoon " << unitId << " work " << from << " -> " << to << " (" << why << ")\n";
    gLogStream.Flush();
}

void PlayOrderVoice(const std::string& name)
{
    ZemvaraSoundManager* sounds = WorldSounds();
    if (sounds == nullptr || gGameApp == nullptr)
        return;
    const char* folder = static_cast<const char*>(gGameApp->GetLanguageFolder());
    // A std::string must not be built from a null pointer, hence the empty fallback.
    const std::string path = std::string(folder != nullptr ? folder : "") + "\\" + name;
    sounds->PlayVoice(path.c_str());
}

int OrderRandomInt(int low, int high)
{
    RandomGenerator* random = WorldRandom();
    // Without a generator the draw is always low.
    return random != nullptr ? random->UniformInt(low, high) : low;
}

std::string CompletionVoice(const char* stem, int digits)
{
    std::string name = std::string(VoicePrefix()) + stem + "#.wav";
    // digits can be 9 at most, since only one character is replaced and '0' + 10 is ':'.
    SetVoiceDigit(name, static_cast<char>('0' + OrderRandomInt(1, digits)));
    return MaybeGeneralDoneVoice(std::move(name));
}

std::string MaybeGeneralDoneVoice(std::string name)
{
    // A draw of 1 replaces the specific voice with a general one. Without a generator that happens
    // every time and gives "gd1.wav" after the prefix.
    if (OrderRandomInt(1, 3) == 1) {
        name = std::string(VoicePrefix()) + "gd#.wav";
        SetVoiceDigit(name, static_cast<char>('1' + OrderRandomInt(0, 1)));
    }
    return name;
}
