/*
 * Packs a routed game message into a network message and unpacks it on the receiving side. Write
 * encodes the routing values and arguments; the buffer constructor decodes them in the same order
 * and checks them with IsRoutable. Dispatch then hands them to the current router. A failed check
 * makes the message invalid, and Write refuses an invalid one.
 */
#include "net/GameMessageCarrier.h"

#include "core/LogStream.h"
#include "game/GameMessages.h"
#include "game/Router.h"
#include "net/CommBuffer.h"
#include "net/GameMessageFields.h"

namespace
{
// The sending constructor accepts only the types listed here, so a new carrier number needs an
// entry.
constexpr uint16_t kCarrierTypes[] = {
    kLobbyCarrierToServer, kBriefingCarrierToServer, kLoadCarrierToServer,  kGameCarrierToServer,
    kEndCarrierToServer,   kAnyPhaseCarrierToServer, kLobbyCarrierToClient, kBriefingCarrierToClient,
    kLoadCarrierToClient,  kGameCarrierToClient,     kEndCarrierToClient,   kAnyPhaseCarrierToClient,
};

// Whether a received kind, target and symbol can be routed: checked here,
// before anything indexes by them. Object targets arrive as ids, so
// kRouteObject takes only kArgUnsigned; a team comes unsigned or signed.
bool IsRoutable(int kind, const MessageArg& target, int symbol)
{
    // Indexed by kind, so the entries must stay in the order of the route kind values, and the
    // range test must come before the lookup.
    static constexpr MessageArgType kTargetTypes[kRouteKindCount] = {kArgUnsigned,  kArgNone, kArgInt,
                                                                     kArgNetworkID, kArgNone, kArgInt};
    if (kind < 0 || kind >= kRouteKindCount)
        return false;
    if (target.GetType() != kTargetTypes[kind] && !(kind == kRouteTeam && Router::IsTeamTarget(target)))
        return false;
    const int force = target.GetInt();
    if (kind == kRouteForce && force != kEveryForce && (force < 0 || force > 4))
        return false;
    return symbol >= 0 && symbol < kMessageCount;
}
} // namespace

bool IsCarrierType(uint16_t type)
{
    for (uint16_t t : kCarrierTypes)
        if (t == type)
            return true;
    return false;
}

GameMessageCarrier::GameMessageCarrier(uint16_t type, int kind, const MessageArg& target, int symbol,
                                       const MessageArg& a1, const MessageArg& a2)
    : NetworkMessage(type, kChannelLocal), mKind(kind), mTarget(target), mSymbol(symbol), mArg1(a1), mArg2(a2)
{
    // Only the type is checked when sending; kind, target and symbol are tested by IsRoutable on
    // receipt.
    if (!IsCarrierType(type))
        Invalidate();
}

GameMessageCarrier::GameMessageCarrier(int8_t channel, CommBuffer& buffer) : NetworkMessage(channel, buffer)
{
    if (!mValid)
        return;
    int8_t kind = -1;
    int16_t symbol = -1;
    const bool ok = buffer.ReadChar(&kind) && DecodeMessageArg(buffer, mTarget) && buffer.ReadShort(&symbol) &&
                    DecodeMessageArg(buffer, mArg1) && DecodeMessageArg(buffer, mArg2);
    // mKind and mSymbol still hold -1 at this point, as they are set only after every field has
    // been read.
    if (!ok) {
        Invalidate();
        return;
    }
    mKind = kind;
    mSymbol = symbol;
    if (!IsRoutable(mKind, mTarget, mSymbol))
        Invalidate();
}

bool GameMessageCarrier::Write(CommBuffer& buffer) const
{
    if (!mValid)
        return false;
    // The field order must match the reads in the buffer constructor. The kind is cut to its low
    // byte, which is enough for 0..5.
    return NetworkMessage::Write(buffer) && buffer.WriteByte(mKind & 0xFF) && EncodeMessageArg(buffer, mTarget) &&
           buffer.WriteShort(mSymbol) && EncodeMessageArg(buffer, mArg1) && EncodeMessageArg(buffer, mArg2);
}

std::unique_ptr<NetworkMessage> GameMessageCarrier::Clone() const
{
    return std::make_unique<GameMessageCarrier>(*this);
}

void GameMessageCarrier::Dispatch(MessageDispatcher&)
{
    Router* router = CurrentRouter();
    if (router == nullptr)
        return;
    // The router gets pointers to this message's own arguments, so they are good only while the
    // message exists.
    router->ReceiveFromNetwork(mChannel, mKind, mTarget, mSymbol, &mArg1, &mArg2);
}

void LogDroppedGameMessage(const NetworkMessage& message, const CommBuffer& payload)
{
    gLogStream << "Game message " << message.Type() << " (" << payload.Size() << " bytes) from player "
               << static_cast<int>(message.Channel())
               << " is cut short, out of range or cannot be routed, dropped\n";
    gLogStream.Flush();
}
