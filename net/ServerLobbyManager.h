// The hosting machine's manager of the lobby phase (1): adds the lobby
// carrier (5001) and tells each newcomer the state of the lobby.
#pragma once

#include "net/ServerPhaseManager.h"

class ServerLobbyManager : public ServerPhaseManager
{
public:
    explicit ServerLobbyManager(const NetworkHostBase& host);

    // The announcement, PhaseMessage(1) to the user, then SendLobbyState.
    void OnUserConnected(int userId, const String* name) override;
    void OnUserCarriedOver(int userId) override;

    // To the newcomer alone, in order: 107 (and 111) per present player, the
    // mission descriptor (6002), 113, 114, 115, then 109 and 116 for each
    // force 1..4.
    void SendLobbyState(int userId);
};
