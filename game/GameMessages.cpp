/*
 * Answers, for a game message number, which network class carries it, who may originate it and
 * whether its text may reach the log. Two tables, built at compile time and constant afterwards,
 * hold the first two answers; each starts from a default that later assignments overwrite. The
 * number indexes them directly, so both lookups check its range first: outside it, one logs and
 * gives -1, the other falls back to the server-only rule.
 */
#include "game/GameMessages.h"

#include <array>

#include "core/LogStream.h"
#include "game/MessageArg.h"

namespace {

// The network message class of every number. Part of the wire protocol:
// every machine must use the same table.
constexpr std::array<int8_t, kMessageCount> MakeClassTable()
{
    std::array<int8_t, kMessageCount> table{};
    // The default must come before the exceptions; without it, unlisted numbers would keep 0, the
    // class of 93 and 94.
    for (int n = 0; n < kMessageCount; ++n)
        table[n] = 4;
    table[93] = table[94] = 0;
    for (int n : {107, 109, 110, 111, 113, 114, 115, 116})
        table[n] = 1;
    for (int n = 97; n <= 106; ++n)
        table[n] = 2;
    for (int n : {12, 13, 14, 15, 120, 121, 122, 123, 124})
        table[n] = 3;
    for (int n : {91, 92, 95, 96, 108})
        table[n] = 6;
    for (int n = 26; n <= 29; ++n)
        table[n] = 7;
    return table;
}

constexpr std::array<int8_t, kMessageCount> kClassTable = MakeClassTable();

constexpr std::array<MessageSenderRule, kMessageCount> MakeSenderTable()
{
    std::array<MessageSenderRule, kMessageCount> table{};
    for (int n = 0; n < kMessageCount; ++n)
        table[n] = kSenderAny;
    for (int n : {107, 108, 110})
        table[n] = kSenderServerOnly;
    // Numbers 105 and 112 lie between the listed groups and keep kSenderAny.
    for (int n = 113; n <= 125; ++n)
        table[n] = kSenderServerOnly;
    for (int n : {92, 106, 111})
        table[n] = kSenderOwnSlot;
    table[109] = kSenderSlotClaim;
    for (int n = 97; n <= 104; ++n)
        table[n] = kSenderOwnForce;
    return table;
}

constexpr std::array<MessageSenderRule, kMessageCount> kSenderTable = MakeSenderTable();

bool IsMessageNumber(int number)
{
    // With 126 messages, 125 passes and 126 or -1 fails.
    return number >= 0 && number < kMessageCount;
}

} // namespace

int GetNetworkMessageClass(int number)
{
    if (!IsMessageNumber(number)) {
        gLogStream << "[NETWORKING ERROR] No message class defined for " << GetMessageSymbolName(number) << "\n";
        gLogStream.Flush();
        return -1;
    }
    return kClassTable[number];
}

const char* GetMessageSymbolName(int)
{
    return "Unregistered Message Symbol";
}

const char* GetMessageTargetName(int)
{
    return "Unknown Message Target";
}

MessageSenderRule GetMessageSenderRule(int number)
{
    // Numbers no one may send are the server's to refuse.
    return IsMessageNumber(number) ? kSenderTable[number] : kSenderServerOnly;
}

bool HidesArgumentsInLog(int number)
{
    return number == kMsgPasswordRequest || number == kMsgPasswordReply;
}

LogStream& WriteMessageArgOf(LogStream& log, int number, const MessageArg& arg)
{
    // Both conditions must hold: arguments of other types still print, even for 93 and 94.
    if (HidesArgumentsInLog(number) && arg.GetType() == kArgString) {
        log << "String: (hidden)";
        return log;
    }
    return WriteMessageArg(log, arg);
}
