// Script actions on plain values: texts, numbers and the generator's draws.
#include <cstdio>
#include <string>

#include "core/FloatToInt.h"
#include "core/RandomGenerator.h"
#include "game/ScriptActionKit.h"
#include "game/ScriptActions.h"
#include "game/ScriptValue.h"
#include "world/WorldAccess.h"

namespace scriptaction {

// Converts, joins or draws plain values and stores them in the call's result. An argument of the
// wrong kind is read as 0, 0.0 or an empty text, so the conversions have no failure to log. The
// two random actions need the world's generator and leave the result untouched when there is none.
void Concatenate(ScriptActionCall& call)
{
    // Capped, so that a script doubling a text in a loop cannot take all
    // memory.
    std::string text = Txt(call.mArgs[0]) + Txt(call.mArgs[1]);
    // The limit counts bytes: two texts of 40000 join to 80000 and the first 65536 are kept.
    if (text.size() > ScriptActions::kMaxConcatenatedText)
        text.resize(ScriptActions::kMaxConcatenatedText);
    call.mResult.SetString(text);
}

void IntToText(ScriptActionCall& call)
{
    call.mResult.SetString(std::to_string(Int(call.mArgs[0])));
}

void FloatToText(ScriptActionCall& call)
{
    // Large enough for any finite float: a sign, 39 digits, the point, six decimals and the
    // terminator make 48 characters. 1.5 becomes 1.500000.
    char text[64];
    std::snprintf(text, sizeof text, "%f", static_cast<double>(Flt(call.mArgs[0])));
    call.mResult.SetString(text);
}

// Passes a text through; a number gives an empty text and needs IntToText or FloatToText.
void ToText(ScriptActionCall& call)
{
    call.mResult.SetString(Txt(call.mArgs[0]));
}

// A float holds 24 significant bits, so large integers lose their last digits: 16777217 becomes
// 16777216.
void IntToFloat(ScriptActionCall& call)
{
    call.mResult.SetFloat(static_cast<float>(Int(call.mArgs[0])));
}

// Goes through RoundToInt, not a plain cast, which would cut 2.7 down to 2.
void FloatToInt(ScriptActionCall& call)
{
    call.mResult.SetInt(RoundToInt(Flt(call.mArgs[0])));
}

// The bounds are passed on in the script's order, without sorting or checking.
void RandomInt(ScriptActionCall& call)
{
    if (RandomGenerator* random = WorldRandom())
        call.mResult.SetInt(random->UniformInt(Int(call.mArgs[0]), Int(call.mArgs[1])));
}

void RandomFloat(ScriptActionCall& call)
{
    if (RandomGenerator* random = WorldRandom())
        call.mResult.SetFloat(random->UniformFloat(Flt(call.mArgs[0]), Flt(call.mArgs[1])));
}

} // namespace scriptaction
