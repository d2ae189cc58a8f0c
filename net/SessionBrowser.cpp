#include "net/SessionBrowser.h"

#include "net/SessionQueryMessage.h"
#include "net/SessionRecordMessage.h"
#include "net/SessionWithdrawnMessage.h"
#include "platform/winsock/LocalInterfaces.h"

#include <algorithm>
#include <new>

namespace {

constexpr const char* kLoopbackText = "127.0.0.1";

// The host is written as an address of the loopback network.
bool IsLoopbackText(const NetworkAddress& address)
{
    const char* host = address.Host();
    if (host == nullptr)
        return false;
    const uint32_t ip = inet_addr(host);
    return ip != INADDR_NONE && (ntohl(ip) >> 24) == 127;
}

// The address is the one the loopback query is sent to, or the address of
// one of this machine's interfaces. Only numeric addresses (those a
// datagram arrives from) are recognised.
bool IsThisMachine(const NetworkAddress& address)
{
    const char* host = address.Host();
    const uint32_t ip = host != nullptr ? inet_addr(host) : INADDR_NONE;
    if (ip == INADDR_NONE)
        return false;
    if (ip == inet_addr(kLoopbackText))
        return true;
    for (const LocalInterface& itf : GetLocalInterfaces())
        if (itf.up && itf.address == ip)
            return true;
    return false;
}

// A game hosted on this machine answers from the loopback and from the
// machine's own address alike: both are one machine.
bool SameMachine(const NetworkAddress& a, const NetworkAddress& b)
{
    return SameHost(a, b) || (IsThisMachine(a) && IsThisMachine(b));
}

} // namespace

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
    // A broadcast need not come back to this machine (no network but the
    // loopback, or a firewall that lets only the loopback through): a game
    // hosted here is asked on the loopback too.
    if (!IsLoopbackText(mQueryAddress))
        SendQuery(NetworkAddress(kAddressUdp, kLoopbackText, mQueryAddress.Port()));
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
            if (SameMachine(other->first, sender))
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
    // The record may have been heard on another address of the same
    // machine (the loopback, or the machine's own address): the game is the
    // one on the sender's machine and announce port.
    auto it = mRecords.find(sender);
    if (it == mRecords.end())
        it = std::find_if(mRecords.begin(), mRecords.end(), [&sender](const RecordMap::value_type& record) {
            return record.first.Port() == sender.Port() && SameMachine(record.first, sender);
        });
    if (it == mRecords.end())
        return;
    mRecords.erase(it);
    mChanged = true;
}
