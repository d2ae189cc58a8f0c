/*
 * Packs typed text into chat messages and turns received ones into display lines. Send puts the
 * sender's id in the first argument and the text in the second; receivers read them back with
 * SenderOf and TextOf and pass both to ShownLine.
 */
#include "screens/ChatMessages.h"

#include "core/SafeText.h"
#include "game/Arbiter.h"
#include "game/GameMessages.h"
#include "game/MessageArg.h"
#include "game/Player.h"
#include "game/Router.h"
#include "game/RulesEngine.h"
#include "world/WorldAccess.h"

namespace chatmessage {

void Send(const char* text, bool toTeam)
{
    if (text == nullptr || text[0] == '\0' || WorldRules() == nullptr || WorldArbiter() == nullptr)
        return;
    Router* router = WorldArbiter()->GetRouter();
    if (router == nullptr)
        return;
    MessageArg from;
    from.SetNetworkID(WorldRules()->mLocalPlayerId);
    MessageArg line;
    // A team line "hello" travels as "[hello]", so the brackets are part of the text the receiver
    // shows.
    if (toTeam) {
        MessageArg target(static_cast<uint32_t>(WorldRules()->GetLocalForceTeam()));
        line.SetString(String(safetext::JoinLine("[", text, "]").c_str()));
        router->Route(kRouteTeam, &target, kMsgChat, &from, &line);
        return;
    }
    MessageArg target;
    line.SetString(text);
    router->Route(kRouteEverybody, &target, kMsgChat, &from, &line);
}

std::string ShownLine(int8_t senderId, const char* text)
{
    const Player* player = WorldRules() != nullptr ? WorldRules()->GetPlayer(senderId) : nullptr;
    if (player == nullptr)
        return safetext::JoinLine(" : ", text);
    // The name is cut to its own limit before it is joined with the text.
    const std::string name = safetext::Clean(player->mName, safetext::kMaxNameBytes);
    return safetext::JoinLine(name.c_str(), ": ", text);
}

int8_t SenderOf(const MessageArg* arg)
{
    return arg != nullptr ? arg->GetNetworkID() : static_cast<int8_t>(-1);
}

const char* TextOf(const MessageArg* arg)
{
    // The type is tested first because an argument can also hold a number or an id.
    if (arg == nullptr || arg->GetType() != kArgString || arg->GetString() == nullptr)
        return "";
    const char* text = *arg->GetString();
    return text != nullptr ? text : "";
}

} // namespace chatmessage
