// The registry of the game message types this folder defines.
#include <algorithm>

#include "net/ConnectionMessages.h"
#include "net/GameMessageCarrier.h"
#include "net/LobbyMessages.h"
#include "net/ObjectMessages.h"
#include "net/OrderMessages.h"
#include "net/UnitStateMessages.h"

namespace
{
// Ascending by type. Carriers re-register: their number may already carry
// a decoder of another phase, which must be replaced, not turned into the
// discard decoder.
constexpr GameMessageType kTypes[] = {
    {VersionPairMessage::kType, "GameVersionRecord", DecodeGameMessage<GameVersionRecord>, true},
    {ClientInfoMessage::kType, "ClientInfoMessage", DecodeGameMessage<ClientInfoMessage>, false},
    {PasswordMessage::kType, "PasswordMessage", DecodeGameMessage<PasswordMessage>, false},
    {PlayerNameMessage::kType, "PlayerNameMessage", DecodeGameMessage<PlayerNameMessage>, false},
    {PasswordRequestMessage::kType, "PasswordRequestMessage", DecodeGameMessage<PasswordRequestMessage>, false},
    {AdmissionMessage::kType, "AdmissionMessage", DecodeGameMessage<AdmissionMessage>, false},
    {DisconnectNoticeMessage::kType, "DisconnectNoticeMessage", DecodeGameMessage<DisconnectNoticeMessage>, false},
    {kLobbyCarrierToServer, "LobbyCarrierToServer", DecodeGameMessage<GameMessageCarrier>, true},
    {kLobbyCarrierToClient, "LobbyCarrierToClient", DecodeGameMessage<GameMessageCarrier>, true},
    {GameSetupMessage::kType, "GameSetupMessage", DecodeGameMessage<GameSetupMessage>, false},
    {kBriefingCarrierToServer, "BriefingCarrierToServer", DecodeGameMessage<GameMessageCarrier>, true},
    {kBriefingCarrierToClient, "BriefingCarrierToClient", DecodeGameMessage<GameMessageCarrier>, true},
    {kLoadCarrierToServer, "LoadCarrierToServer", DecodeGameMessage<GameMessageCarrier>, true},
    {kGameCarrierToServer, "GameCarrierToServer", DecodeGameMessage<GameMessageCarrier>, true},
    {kEndCarrierToServer, "EndCarrierToServer", DecodeGameMessage<GameMessageCarrier>, true},
    {kLoadCheckReplyType, "LoadCheckReply", DecodeGameMessage<LoadCheckReply>, false},
    {kUnitReportType, "UnitReportMessage", DecodeGameMessage<UnitReportMessage>, false},
    {kOrderFinishedReportType, "OrderFinishedReport", DecodeGameMessage<OrderFinishedReport>, false},
    {kSetLinkRequestType, "SetLinkRequest", DecodeGameMessage<SetLinkRequest>, false},
    {kTargetLostRequestType, "TargetLostRequest", DecodeGameMessage<TargetLostRequest>, false},
    {kLoadCarrierToClient, "LoadCarrierToClient", DecodeGameMessage<GameMessageCarrier>, true},
    {kGameCarrierToClient, "GameCarrierToClient", DecodeGameMessage<GameMessageCarrier>, true},
    {kEndCarrierToClient, "EndCarrierToClient", DecodeGameMessage<GameMessageCarrier>, true},
    {kCreateObjectType, "CreateObjectMessage", DecodeGameMessage<CreateObjectMessage>, false},
    {kDestroyObjectType, "DestroyObjectMessage", DecodeGameMessage<DestroyObjectMessage>, false},
    {kLoadCheckRequestType, "LoadCheckRequest", DecodeGameMessage<LoadCheckRequest>, false},
    {kUnitStateType, "UnitStateMessage", DecodeGameMessage<UnitStateMessage>, false},
    {kOrderFinishedStateType, "OrderFinishedState", DecodeGameMessage<OrderFinishedState>, false},
    {kObjectIdNoticeType, "ObjectIdNotice", DecodeGameMessage<ObjectIdNotice>, false},
    {kDamageNoticeType, "DamageNotice", DecodeGameMessage<DamageNotice>, false},
    {kSetLinkNoticeType, "SetLinkNotice", DecodeGameMessage<SetLinkNotice>, false},
    {kTargetLostNoticeType, "TargetLostNotice", DecodeGameMessage<TargetLostNotice>, false},
    {kUnitStateBatchType, "UnitStateBatch", DecodeGameMessage<UnitStateBatch>, false},
    {kVectorPairNoticeType, "VectorPairNotice", DecodeGameMessage<VectorPairNotice>, false},
    {kAnyPhaseCarrierToServer, "AnyPhaseCarrierToServer", DecodeGameMessage<GameMessageCarrier>, true},
    {kAnyPhaseCarrierToClient, "AnyPhaseCarrierToClient", DecodeGameMessage<GameMessageCarrier>, true},
    {PhaseMessage::kType, "PhaseMessage", DecodeGameMessage<PhaseMessage>, false},
};
} // namespace

// The span views a table with static storage, so it stays valid for the whole run and callers need
// not copy it. The rows come in ascending type order.
std::span<const GameMessageType> GameMessageTypes()
{
    return kTypes;
}

// The pointer leads into the static table, so it can be kept and must not be freed. An unknown
// type gives null, which callers have to test before using the row.
const GameMessageType* FindGameMessageType(uint16_t type)
{
    // A binary search works only while the rows stay sorted by type. A new row has to go in at the
    // place its number demands, or this search can miss it or its neighbours even though they are
    // in the table.
    const auto* it = std::lower_bound(std::begin(kTypes), std::end(kTypes), type,
                                      [](const GameMessageType& row, uint16_t t) { return row.type < t; });
    // lower_bound stops at the first row that is not below the wanted type, which may be a higher
    // one. If the rows went from 5 to 8, a search for 6 would stop at 8, and the equality test
    // turns that into null.
    return it != std::end(kTypes) && it->type == type ? it : nullptr;
}

// Returns false only for a type without a row, and the dispatcher is left untouched in that case.
// True means the row's decoder was handed to the dispatcher.
bool RegisterGameMessage(MessageDispatcher& dispatcher, uint16_t type)
{
    const GameMessageType* row = FindGameMessageType(type);
    if (row == nullptr)
        return false;
    // The old decoder has to go before the new one is registered, because registering over it
    // would leave the number with the discard decoder. Rows without the flag skip this step, so
    // their types should be unregistered before they are registered a second time, as the stage
    // lists do between battles.
    if (row->reregisters)
        dispatcher.UnregisterDecoder(type);
    dispatcher.RegisterDecoder(type, row->decoder);
    return true;
}

// Does not consult the table, so a number without a row is passed on to the dispatcher too. It
// removes whatever decoder the number has at that moment, including one that was not registered
// through RegisterGameMessage.
void UnregisterGameMessage(MessageDispatcher& dispatcher, uint16_t type)
{
    dispatcher.UnregisterDecoder(type);
}
