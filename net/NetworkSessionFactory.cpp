/*
 * Allocates a router and a session of the same role with new, router first, and returns both in
 * one struct; the firewall choice reaches the session as 1 or 0.
 */
#include "net/NetworkSessionFactory.h"

#include "net/ClientRouter.h"
#include "net/ClientSession.h"
#include "net/ServerRouter.h"
#include "net/ServerSession.h"

Arbiter::NetworkSession MakeNetworkSession(bool server, const String& address, bool notBehindFirewall)
{
    const uint8_t flag = notBehindFirewall ? 1 : 0;
    Arbiter::NetworkSession made;
    if (server) {
        made.mRouter = new ServerRouter;
        made.mSession = new ServerSession(address, flag);
    } else {
        made.mRouter = new ClientRouter;
        made.mSession = new ClientSession(address, flag);
    }
    return made;
}
