/*
 * Decides on the host which players get a message, whether the host handles it too, and whether a
 * client had the right to send it. The host's own messages enter at Route and the clients' at
 * ReceiveFromNetwork; both become a RouteQuery that the routefilter functions judge under the
 * current rules, and both are sent to the players before they are delivered locally. Unit states
 * go another way: Update drains the due platoons, sending full states at once and gathering
 * partial ones into a batch per client.
 */
#include "net/ServerRouter.h"

#include <memory>
#include <string>

#include "app/GameApp.h"
#include "core/LogStream.h"
#include "core/SafeText.h"
#include "game/GameMessages.h"
#include "game/RulesEngine.h"
#include "net/FullStateLog.h"
#include "net/LobbyMessages.h"
#include "net/MultiplayerSession.h"
#include "net/NetworkManager.h"
#include "net/ObjectMessages.h"
#include "net/ServerGameManager.h"
#include "net/UnitStateMessages.h"
#include "world/GameObject.h"
#include "world/ObjectClassRegistry.h"
#include "world/ObjectManager.h"
#include "world/WorldAccess.h"

namespace {

constexpr int8_t kFirstClient = 1;
constexpr int8_t kLastClient = 3;

const char* RouteKindName(int kind)
{
    // Indexed by route kind, so the order must match the kinds. A new kind without a text here
    // would leave a null pointer in the array.
    static constexpr const char* kNames[kRouteKindCount] = {"an object",  "all objects", "a force",
                                                            "a machine", "everybody",   "a team"};
    return kind >= 0 && kind < kRouteKindCount ? kNames[kind] : "an unknown route";
}

// A received argument in a log line: a peer's text is cut and loses its
// control bytes, so it cannot fake further lines; password texts stay hidden.
void WriteReceivedArg(int number, const MessageArg* arg)
{
    const MessageArg none;
    const MessageArg& value = arg != nullptr ? *arg : none;
    if (value.GetType() == kArgString && !HidesArgumentsInLog(number) && value.GetString() != nullptr &&
        static_cast<const char*>(*value.GetString()) != nullptr) {
        gLogStream << "String: " << safetext::Clean(*value.GetString(), safetext::kMaxLineBytes).c_str();
        return;
    }
    WriteMessageArgOf(gLogStream, number, value);
}

// The line of a message a client may not send: its number, its sender,
// where it was addressed and its arguments. A client may send it again and
// again: the first of each sender and number is logged, later ones counted.
void LogRefusal(RepeatedRefusals& refusals, int8_t sender, int kind, const MessageArg& target, int number,
                const MessageArg* a1, const MessageArg* a2)
{
    // The target and the arguments are not part of the count, so a client that varies them gets no
    // extra lines.
    const uint64_t count = refusals.Tally(NetworkRouter::RefusalKind(&sender, number, ""));
    if (count == 0)
        return;
    gLogStream << "[NETWORKING] Refused message " << number << " from player " << static_cast<int>(sender)
               << ": the sender may not send it (to " << RouteKindName(kind);
    if (target.GetType() != kArgNone) {
        gLogStream << ", ";
        WriteReceivedArg(number, &target);
    }
    gLogStream << "; ";
    WriteReceivedArg(number, a1);
    gLogStream << " , ";
    WriteReceivedArg(number, a2);
    gLogStream << ")";
    if (count > 1)
        gLogStream << RepeatedRefusals::CountNote(count).c_str();
    gLogStream << "\n";
    gLogStream.Flush();
}

PlayerIdSet AllPlayers()
{
    // A copy, which callers may cut down without touching the rules' own set.
    return WorldRules() != nullptr ? WorldRules()->mPlayerIds : PlayerIdSet{};
}

int8_t HolderOf(int force)
{
    if (WorldRules() == nullptr || force < 0 || force >= RulesEngine::kForceSlots)
        return kNetIdIllegal;
    return WorldRules()->mForcePlayer[force];
}

} // namespace

PlayerIdSet ServerRouter::OthersThanHolder(int force)
{
    // With players 0 to 3, the host as local player 0 and the force held by 2, this leaves 1 and
    // 3; for a force of the host's own it leaves 1, 2 and 3.
    PlayerIdSet recipients = AllPlayers();
    recipients.erase(HolderOf(force));
    if (WorldRules() != nullptr)
        recipients.erase(WorldRules()->mLocalPlayerId);
    return recipients;
}

void ServerRouter::Update(float dt)
{
    UnitStateBatch batches[kLastClient];
    Router::Update(dt);
    int partials = 0;
    // Ids stay scheduled while nothing can be sent.
    while (CanSend() && partials < kMaxPartialsPerTick) {
        GameObject* platoon = PopDuePlatoon();
        if (platoon == nullptr)
            break;
        // A full state does not count towards the limit, so full ones alone cannot use it up; the
        // twelfth partial one ends the loop even if more platoons are due.
        const bool full = TakeFullUpdate(platoon->mId);
        auto message = std::make_unique<UnitStateMessage>(platoon, full, Session()->mUnitSequence);
        const PlayerIdSet recipients = OthersThanHolder(platoon->mForce);
        if (full) {
            if (!recipients.empty())
                LogFullState(*message, *platoon);
            // release() hands the message over to the manager. On the partial path it stays with
            // the unique_ptr and is freed at the end of the turn, so a batch may not keep a
            // pointer to it.
            Manager()->SendToSetAndDelete(message.release(), recipients);
            continue;
        }
        for (const int8_t player : recipients)
            if (player >= kFirstClient && player <= kLastClient)
                batches[player - 1].Add(*message);
        ++partials;
    }
    if (!CanSend())
        return;
    // One batch per client over the unreliable link, in id order.
    for (int8_t client = kFirstClient; client <= kLastClient; ++client)
        if (batches[client - 1].Size() > 0)
            Manager()->SendUnreliable(&batches[client - 1], client);
}

PlayerIdSet ServerRouter::Recipients(const RouteQuery& q, bool relaying) const
{
    const RouteRules rules = CurrentRules();
    PlayerIdSet recipients;
    for (const int8_t player : AllPlayers())
        if (routefilter::ServerIsForPeer(rules, player, q, relaying))
            recipients.insert(player);
    return recipients;
}

bool ServerRouter::Route(int kind, MessageArg* target, int number, MessageArg* a1, MessageArg* a2)
{
    const RouteRules rules = CurrentRules();
    const RouteQuery q = MakeQuery(kind, target, number, a1, a2);
    // Sent before the local handling, so messages which that handling causes follow this one.
    if (routefilter::ServerShouldSend(rules, q)) {
        const PlayerIdSet recipients = Recipients(q, false);
        if (!recipients.empty())
            Send(recipients, kind, target, number, a1, a2);
    }
    // False here means that the host did not handle the message, even if it was sent to clients.
    if (!routefilter::ServerShouldDeliverLocally(rules, q))
        return false;
    return Router::Route(kind, target, number, a1, a2);
}

bool ServerRouter::Deliver(int kind, MessageArg* target, int number, MessageArg* a1, MessageArg* a2)
{
    ScheduleBeforeDelivery(kind, target, number);
    const bool delivered = Router::Deliver(kind, target, number, a1, a2);
    if (number == kMsgOrderFinished && kind == kRouteObject && target != nullptr) {
        // Asked after the delivery, which may have removed the object: then mExists is false or
        // the lookup finds nothing, and no state is sent.
        const RouteObjectFacts facts = FactsOf(kind, target);
        GameObject* unit = facts.mExists && facts.mIsUnit && WorldObjects() != nullptr
                               ? WorldObjects()->FindObject(facts.mId)
                               : nullptr;
        MultiplayerSession* session = Session();
        if (unit != nullptr && session != nullptr && !session->mShuttingDown && Manager() != nullptr) {
            // A client that holds the force reports its units' finished orders itself, so the
            // holder needs no copy.
            PlayerIdSet recipients = AllPlayers();
            recipients.erase(HolderOf(unit->mForce));
            Manager()->SendToSetAndDelete(new OrderFinishedState(unit, session->mUnitSequence), recipients);
        }
    }
    if (number == kMsgSelectMission && WorldRules() != nullptr) {
        MultiplayerSession* session = Session();
        if (session != nullptr && session->IsActive() && Manager() != nullptr) {
            // Built after the delivery, so it carries the mission the rules hold once the
            // selection has been handled.
            const GameSetupMessage setup(WorldRules()->mMission);
            Manager()->SendToSet(&setup, AllPlayers());
        }
    }
    return delivered;
}

void ServerRouter::ReceiveFromNetwork(int8_t sender, int kind, MessageArg target, int number, MessageArg* a1,
                                      MessageArg* a2)
{
    // The target is resolved first because the query, the sender check and the relay all work from
    // it.
    if (!ResolveReceivedTarget(kind, target, number, a1, a2, &sender))
        return;
    const RouteRules rules = CurrentRules();
    const RouteQuery q = MakeQuery(kind, &target, number, a1, a2);
    // A message of a sort not accepted from clients is dropped without a line; one accepted but
    // from the wrong sender is logged below. Neither is relayed or delivered.
    if (!routefilter::ServerShouldAcceptFromClient(rules, q))
        return;
    if (!routefilter::ServerIsSenderAllowed(rules, sender, q)) {
        LogRefusal(mRefusals, sender, kind, target, number, a1, a2);
        return;
    }
    if (routefilter::ServerShouldRelay(rules, q)) {
        // The sender is among the recipients: that is its echo.
        const PlayerIdSet recipients = Recipients(q, true);
        if (!recipients.empty())
            Send(recipients, kind, &target, number, a1, a2);
    }
    DeliverFrom(sender, kind, &target, number, a1, a2);
}

void ServerRouter::DestroyObject(GameObject* object)
{
    if (object == nullptr)
        return;
    // The message takes the object's id, so it has to be built before the object is destroyed.
    if (CanSend())
        Manager()->SendToSetAndDelete(new DestroyObjectMessage(static_cast<int>(object->mId)), AllPlayers());
    CancelAndDestroy(object);
}

void ServerRouter::MarkObjectInitialized(GameObject* object)
{
    if (object == nullptr)
        return;
    if (CanSend())
        Manager()->SendToSetAndDelete(new CreateObjectMessage(object), AllPlayers());
    Router::MarkObjectInitialized(object);
    MultiplayerSession* session = Session();
    if (session == nullptr || !session->mValid || session->mShuttingDown)
        return;
    // The cast gives null for a manager of another kind, or when there is none. The base call
    // above came first, so CheckLinks runs with this object no longer awaited.
    auto* game = dynamic_cast<ServerGameManager*>(session->mCurrentManager);
    if (game != nullptr && game->GetGameStage() == 2)
        game->CheckLinks();
}

void ServerRouter::Send(const PlayerIdSet& recipients, int kind, const MessageArg* target, int number,
                        const MessageArg* a1, const MessageArg* a2)
{
    if (!CanSend())
        return;
    if (NetworkMessage* message = BuildMessage(true, kind, target, number, a1, a2))
        Manager()->SendToSetAndDelete(message, recipients);
}

bool ServerRouter::MayReportUnit(int8_t sender, const GameObject* object)
{
    if (object == nullptr || (object->mFlags & kFlagUnit) == 0)
        return false;
    // The lower bound keeps out the host, whose id 0 equals the holder of its own forces. Sender 2
    // passes only for units of a force that mForcePlayer gives to 2.
    return sender >= kFirstClient && HolderOf(object->mForce) == sender;
}

int64_t ServerRouter::RefreshDelayFor(const GameObject& vehicle) const
{
    // A client's platoons are relayed at once: their report already waited.
    if (IsStatic(vehicle) || HolderOf(vehicle.mForce) >= 1)
        return 0;
    // What is left, such as the host's own moving platoons, waits the interval of the rules, or
    // 333 without rules.
    return WorldRules() != nullptr ? WorldRules()->GetNetworkUpdateInterval() : 333;
}
