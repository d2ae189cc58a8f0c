/*
 * Holds one datagram link through which a game's record goes out at construction, is repeated to
 * those who ask, and is withdrawn at the end. Poll reads the link; a decoded query returns through
 * its Dispatch to Answer, which notes the sender in mAskers. Stop sends its withdrawals to that
 * list and then closes the link.
 */
#include "net/SessionAnnouncer.h"

#include "net/SessionBrowser.h"
#include "net/SessionQueryMessage.h"
#include "net/SessionRecordMessage.h"
#include "net/SessionWithdrawnMessage.h"

#include <algorithm>
#include <new>

SessionAnnouncer::SessionAnnouncer(uint8_t gameKind, const String& name, const NetworkAddress& info,
                                   const NetworkAddress& join, const NetworkAddress& aux,
                                   const NetworkAddress& announceAddress, const NetworkAddress& localAddress)
    : MessageDispatcher(0), mAnnounceAddress(announceAddress)
{
    mRecord.kind = gameKind;
    mRecord.name = name;
    mRecord.addresses[0] = info;
    mRecord.addresses[1] = join;
    mRecord.addresses[2] = aux;
    mLink.reset(new (std::nothrow) Connection(BroadcastReceiveAddress(localAddress), kChannelDatagram));
    // Kind 0 means any kind in a query, so no game may carry it. An invalid announcer registers no
    // decoder and sends nothing.
    if (!mLink || !mLink->IsOpen() || !mLink->HasOpenSocket() || gameKind == 0) {
        mValid = false;
        return;
    }
    SessionQueryMessage::Register(*this);
    const SessionRecordMessage announcement(mRecord);
    mLink->Send(mAnnounceAddress, &announcement);
}

SessionAnnouncer::~SessionAnnouncer() = default;

bool SessionAnnouncer::IsOpen() const
{
    return mValid && mLink && mLink->IsOpen() && mLink->HasOpenSocket();
}

void SessionAnnouncer::Poll()
{
    if (IsOpen())
        ProcessIncoming(&mLink, true);
}

void SessionAnnouncer::Answer(const NetworkAddress& sender)
{
    if (!mValid || !mLink)
        return;
    // The limiter is keyed by IP without the port, so a browser asking from a new port shares its
    // machine's allowance.
    uint32_t source = 0;
    if (!sender.ResolveIp(&source) || !mLimiter.Allow(source))
        return;
    const SessionRecordMessage answer(mRecord);
    if (!mLink->Send(sender, &answer))
        return;
    if (std::find(mAskers.begin(), mAskers.end(), sender) != mAskers.end())
        return;
    if (mAskers.size() >= kMaxAskers)
        mAskers.erase(mAskers.begin());
    mAskers.push_back(sender);
}

void SessionAnnouncer::Stop()
{
    if (!IsOpen())
        return;
    // Input is shut and the backlog dropped before the withdrawal, so that the polls below push
    // out output and do not answer a late query with a fresh record.
    mLink->SetOutputAllowed(true);
    mLink->SetInputAllowed(false);
    mLink->DiscardReceived();
    const SessionWithdrawnMessage withdrawn;
    mLink->Send(mAnnounceAddress, &withdrawn);
    for (const NetworkAddress& asker : mAskers)
        mLink->Send(asker, &withdrawn);
    mAskers.clear();
    // Ends early once queue and socket are empty; after 100 polls the link closes whatever is
    // left.
    for (int i = 0; i < kStopPolls; ++i) {
        SocketBase* socket = mLink ? mLink->Socket() : nullptr;
        if (socket == nullptr || !socket->IsOpen())
            break;
        if (mLink->OutgoingCount() == 0 && socket->PendingBytes() == 0)
            break;
        Poll();
    }
    if (mLink)
        mLink->Close();
}
