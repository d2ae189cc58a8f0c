/*
 * Listens on one datagram connection and answers each query that passes the rate limit. Poll
 * decodes a query, whose Dispatch calls back into Reply, and the factory builds the answer.
 */
#include "net/InfoResponder.h"

#include "net/InfoQueryMessage.h"

#include <new>

InfoResponder::InfoResponder(const NetworkAddress& localAddress, InfoReplyFactory factory)
    : MessageDispatcher(0), mFactory(std::move(factory))
{
    mLink.reset(new (std::nothrow) Connection(localAddress, kChannelDatagram));
    if (mLink && mLink->IsOpen() && mLink->HasOpenSocket())
        InfoQueryMessage::Register(*this);
    else
        mValid = false;
}

InfoResponder::~InfoResponder() = default;

bool InfoResponder::IsOpen() const
{
    return mValid && mLink && mLink->IsOpen() && mLink->HasOpenSocket();
}

void InfoResponder::Shutdown()
{
    if (mLink)
        mLink->Close();
}

void InfoResponder::Poll()
{
    if (IsOpen())
        ProcessIncoming(&mLink, true);
}

void InfoResponder::Reply(const NetworkAddress& sender, uint32_t timeStamp)
{
    if (!IsOpen() || !mFactory)
        return;
    uint32_t source = 0;
    // The limiter works on the numeric address, so an unresolved sender gets no answer. Both tests
    // precede the factory, so a refused query builds nothing.
    if (!sender.ResolveIp(&source) || !mLimiter.Allow(source))
        return;
    std::unique_ptr<NetworkMessage> reply = mFactory(timeStamp);
    if (reply)
        mLink->Send(sender, reply.get());
}
