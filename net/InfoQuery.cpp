/*
 * Opens one datagram connection and registers the caller's decoder for the reply type. Send puts a
 * stamped query on that connection, and Poll decodes what comes back and dispatches each message
 * on this object. Without an open socket the object is invalid: Send returns false and Poll does
 * nothing.
 */
#include "net/InfoQuery.h"

#include "net/InfoQueryMessage.h"
#include "net/InfoReplyMessage.h"
#include "platform/win32/TimeFunctions.h"

#include <new>

InfoQuery::InfoQuery(const NetworkAddress& localAddress, MessageDecoder replyDecoder, int8_t channel,
                     GameInfoHandler* handler)
    : MessageDispatcher(channel), mHandler(handler)
{
    mLink.reset(new (std::nothrow) Connection(localAddress, kChannelDatagram));
    if (mLink && mLink->IsOpen() && mLink->HasOpenSocket())
        RegisterDecoder(InfoReplyMessage::kType, replyDecoder);
    else
        mValid = false;
}

InfoQuery::~InfoQuery() = default;

bool InfoQuery::IsOpen() const
{
    return mValid && mLink && mLink->IsOpen() && mLink->HasOpenSocket();
}

void InfoQuery::Shutdown()
{
    if (mLink)
        mLink->Close();
}

void InfoQuery::Poll()
{
    if (IsOpen())
        ProcessIncoming(&mLink, true);
}

bool InfoQuery::Send(const NetworkAddress& address)
{
    if (!IsOpen())
        return false;
    // The reply carries this stamp back, so the delay is measured on one clock and the two
    // machines' clocks need not agree.
    const InfoQueryMessage query(timeGetTime());
    return mLink->Send(address, &query);
}
