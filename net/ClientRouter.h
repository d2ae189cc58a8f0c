// The router of a joining machine: sends to the server what the host must
// see, delivers locally what the server does not echo back, and takes from
// the server what it relays. Reports the local force's platoons to the
// server (9005) when their vehicles report positions.
#pragma once

#include "net/NetworkRouter.h"

class ClientRouter : public NetworkRouter
{
public:
    ClientRouter() = default;
    ~ClientRouter() override = default;

    // Reports uninitialized objects, then sends a 9005 for every platoon due
    // (no cap per tick).
    void Update(float dt) override;
    bool Route(int kind, MessageArg* target, int number, MessageArg* a1, MessageArg* a2) override;
    bool Deliver(int kind, MessageArg* target, int number, MessageArg* a1, MessageArg* a2) override;
    void ReceiveFromNetwork(int8_t sender, int kind, MessageArg target, int number, MessageArg* a1,
                            MessageArg* a2) override;
    // Clients make no shared objects of their own (the server's 10004 goes
    // through Router::CreateObject); they neither destroy nor forget them.
    GameObject* CreateObject(const char* templateName, int force, const Vector3* position, uint32_t id) override;
    void DestroyObject(GameObject* object) override;
    void MarkObjectInitialized(GameObject* object) override;

    // Sends one message to the server (nothing while the session cannot).
    void Send(int kind, const MessageArg* target, int number, const MessageArg* a1, const MessageArg* a2);

protected:
    int64_t RefreshDelayFor(const GameObject& vehicle) const override;
};
