// Looks for games on the local network: broadcasts queries (1001), asks this
// machine's loopback too, and keeps the answers (1002) in a table keyed by
// the answering address, one record per machine; a withdrawal (1003)
// removes the record of the game on its sender's machine and port, from
// whichever of the machine's addresses that record was heard.
#pragma once

#include "net/Connection.h"
#include "net/MessageDispatcher.h"
#include "net/SessionRecord.h"

#include <cstddef>
#include <map>
#include <memory>

class SessionBrowser : public MessageDispatcher
{
public:
    // Games kept at most; one record per answering machine.
    static constexpr size_t kMaxRecords = 64;

    using RecordMap = std::map<NetworkAddress, std::unique_ptr<SessionRecord>>;

    // The link is bound to any local address on the local address's port, so
    // that broadcasts reach it.
    SessionBrowser(uint8_t gameKind, const NetworkAddress& queryAddress, const NetworkAddress& localAddress,
                   bool queryNow);
    ~SessionBrowser() override;

    void Shutdown() override;
    void Poll() override;
    bool IsOpen() const override;

    bool SendQuery(const NetworkAddress& address);
    // Queries the query address and this machine's loopback on its port.
    void Refresh();
    void ClearRecords();
    void OnSessionRecord(const NetworkAddress& sender, uint8_t kind, const String& name, const NetworkAddress& info,
                         const NetworkAddress& join, const NetworkAddress& aux);
    void OnSessionWithdrawn(const NetworkAddress& sender);

    uint8_t GameKind() const { return mGameKind; }
    const RecordMap& Records() const { return mRecords; }
    bool IsChanged() const { return mChanged; }
    void ClearChanged() { mChanged = false; }
    const NetworkAddress& QueryAddress() const { return mQueryAddress; }
    Connection* Link() const { return mLink.get(); }

private:
    uint8_t mGameKind;
    RecordMap mRecords;
    bool mChanged = false;
    std::unique_ptr<Connection> mLink;
    NetworkAddress mQueryAddress;
};

// The UDP address that receives broadcasts on the port of the given one.
NetworkAddress BroadcastReceiveAddress(const NetworkAddress& local);
