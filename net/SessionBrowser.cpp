#include "net/SessionBrowser.h"

#include "net/SessionQueryMessage.h"
#include "net/SessionRecordMessage.h"
#include "net/SessionWithdrawnMessage.h"

#include <new>

NetworkAddress BroadcastReceiveAddress(const NetworkAddress& local)
{
    // A UDP socket bound to one address of the machine does not see
    // broadcasts; one bound to any address does.
    if (local.Kind() != kAddressUdp)
        return local;
    return NetworkAddress(kAddressUdp, "0.0.0.0", local.Port());
}

SessionBrowser::SessionBrowser(uint8_t gameKind, const NetworkAddress& queryAddress,
                               const NetworkAddress& localAddress, bool queryNow)
    : MessageDispatcher(0), mGameKind(gameKind), mQueryAddress(queryAddress)
{
    mLink.reset(new (std::nothrow) Connection(BroadcastReceiveAddress(localAddress), kChannelDatagram));
    if (!mLink || !mLink->IsOpen() || !mLink->HasOpenSocket()) {
        mValid = false;
        return;
    }
    SessionRecordMessage::Register(*this);
    SessionWithdrawnMessage::Register(*this);
    if (queryNow)
        Refresh();
}

SessionBrowser::~SessionBrowser() = default;

bool SessionBrowser::IsOpen() const
{
    return mValid && mLink && mLink->IsOpen() && mLink->HasOpenSocket();
}

void SessionBrowser::Shutdown()
{
    if (mLink)
        mLink->Close();
    mRecords.clear();
}

void SessionBrowser::Poll()
{
    if (IsOpen())
        ProcessIncoming(&mLink, true);
}

bool SessionBrowser::SendQuery(const NetworkAddress& address)
{
    if (!mValid || !mLink)
        return false;
    const SessionQueryMessage query(mGameKind);
    return mLink->Send(address, &query);
}

void SessionBrowser::Refresh()
{
    SendQuery(mQueryAddress);
}

void SessionBrowser::ClearRecords()
{
    mRecords.clear();
    mChanged = true;
}

void SessionBrowser::OnSessionRecord(const NetworkAddress& sender, uint8_t kind, const String& name,
                                     const NetworkAddress& info, const NetworkAddress& join,
                                     const NetworkAddress& aux)
{
    auto it = mRecords.find(sender);
    if (it == mRecords.end()) {
        // One record per machine: a new port of a known machine replaces it.
        for (auto other = mRecords.begin(); other != mRecords.end();) {
            if (SameHost(other->first, sender))
                other = mRecords.erase(other);
            else
                ++other;
        }
        if (mRecords.size() >= kMaxRecords)
            return;
        std::unique_ptr<SessionRecord> record(new (std::nothrow) SessionRecord());
        if (!record)
            return;
        it = mRecords.emplace(sender, std::move(record)).first;
    }
    SessionRecord& record = *it->second;
    record.kind = kind;
    record.name = name;
    record.addresses[0] = info;
    record.addresses[1] = join;
    record.addresses[2] = aux;
    mChanged = true;
}

void SessionBrowser::OnSessionWithdrawn(const NetworkAddress& sender)
{
    auto it = mRecords.find(sender);
    if (it == mRecords.end())
        return;
    mRecords.erase(it);
    mChanged = true;
}
