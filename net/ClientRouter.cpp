/*
 * Splits messages between the network and this machine by asking routefilter under the current
 * rules. Route handles what starts here and ReceiveFromNetwork what the server relays, which must
 * have a target that resolves and pass the filter before it is delivered. Update sends the reports
 * of platoons that have come due.
 */
#include "net/ClientRouter.h"

#include "app/GameApp.h"
#include "core/SafeText.h"
#include "game/GameMessages.h"
#include "game/RulesEngine.h"
#include "net/MultiplayerSession.h"
#include "net/NetworkManager.h"
#include "net/UnitStateMessages.h"
#include "world/GameObject.h"
#include "world/PhysicalObject.h"
#include "world/WorldAccess.h"

void ClientRouter::Update(float dt)
{
    Router::Update(dt);
    // Ids stay scheduled while nothing can be sent; the next report of a
    // platoon's vehicle brings back any that were dropped.
    while (CanSend()) {
        GameObject* platoon = PopDuePlatoon();
        // Null means no platoon is due, which ends the loop even though sending is still possible.
        if (platoon == nullptr)
            break;
        const bool full = TakeFullUpdate(platoon->mId);
        Manager()->SendAndDelete(new UnitReportMessage(platoon, full), kNetIdServer);
    }
}

bool ClientRouter::Route(int kind, MessageArg* target, int number, MessageArg* a1, MessageArg* a2)
{
    const RouteRules rules = CurrentRules();
    const RouteQuery q = MakeQuery(kind, target, number, a1, a2);
    if (routefilter::ClientShouldSend(rules, q))
        Send(kind, target, number, a1, a2);
    // Sending and local delivery are separate decisions, so a message can take both paths, one or
    // neither. False here says only that nothing was delivered locally; the message may still have
    // been sent.
    if (!routefilter::ClientShouldDeliverLocally(rules, q))
        return false;
    return Router::Route(kind, target, number, a1, a2);
}

bool ClientRouter::Deliver(int kind, MessageArg* target, int number, MessageArg* a1, MessageArg* a2)
{
    // Scheduling sees the message before the base class delivers it.
    ScheduleBeforeDelivery(kind, target, number);
    return Router::Deliver(kind, target, number, a1, a2);
}

void ClientRouter::ReceiveFromNetwork(int8_t sender, int kind, MessageArg target, int number, MessageArg* a1,
                                      MessageArg* a2)
{
    if (!ResolveReceivedTarget(kind, target, number, a1, a2, nullptr))
        return;
    // A player's name from the host reaches lobby lists and log lines:
    // bounded, no control bytes, like the names the host takes from clients.
    if (number == kMsgAddPlayer && a2 != nullptr && a2->GetType() == kArgString && a2->GetString() != nullptr &&
        static_cast<const char*>(*a2->GetString()) != nullptr)
        a2->SetString(String(safetext::Clean(*a2->GetString(), safetext::kMaxNameBytes).c_str()));
    // The filter runs after the name is cleaned, so it and the delivery both see the bounded text
    // in a2.
    if (routefilter::ClientShouldAcceptFromServer(CurrentRules(), MakeQuery(kind, &target, number, a1, a2)))
        DeliverFrom(sender, kind, &target, number, a1, a2);
}

GameObject* ClientRouter::CreateObject(const char*, int, const Vector3*, uint32_t)
{
    return nullptr;
}

void ClientRouter::DestroyObject(GameObject*) {}

void ClientRouter::MarkObjectInitialized(GameObject*) {}

void ClientRouter::Send(int kind, const MessageArg* target, int number, const MessageArg* a1, const MessageArg* a2)
{
    // Tested before BuildMessage, so no message is built that could not be sent.
    if (!CanSend())
        return;
    if (NetworkMessage* message = BuildMessage(false, kind, target, number, a1, a2))
        Manager()->SendAndDelete(message, kNetIdServer);
}

// Gives -1 for another force's vehicle or when there are no rules, 0 for a static vehicle, and
// otherwise the rules' network update interval.
int64_t ClientRouter::RefreshDelayFor(const GameObject& vehicle) const
{
    // A client reports only its own force's platoons.
    if (WorldRules() == nullptr || vehicle.mForce != WorldRules()->mLocalForce)
        return -1;
    if (IsStatic(vehicle))
        return 0;
    return WorldRules()->GetNetworkUpdateInterval();
}
