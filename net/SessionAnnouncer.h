// A host's announcement of its game on the local network: sends its record
// (1002) once when it starts, answers queries (1001) of its kind or of any
// kind, and withdraws the game (1003) when it stops: by broadcast, and to
// each browser it answered lately, since a browser that could not have the
// announce port (a second copy on the same machine) never hears the
// broadcast.
#pragma once

#include "core/String.h"
#include "net/Connection.h"
#include "net/MessageDispatcher.h"
#include "net/ReplyRateLimiter.h"
#include "net/SessionRecord.h"

#include <cstddef>
#include <memory>
#include <vector>

class SessionAnnouncer : public MessageDispatcher
{
public:
    static constexpr int kStopPolls = 100;
    // Browsers remembered for the withdrawal; the oldest gives way.
    static constexpr size_t kMaxAskers = 16;

    // The link is bound to any local address on the local address's port, so
    // that broadcast queries reach it. A kind of 0 makes it invalid.
    SessionAnnouncer(uint8_t gameKind, const String& name, const NetworkAddress& info, const NetworkAddress& join,
                     const NetworkAddress& aux, const NetworkAddress& announceAddress,
                     const NetworkAddress& localAddress);
    ~SessionAnnouncer() override;

    void Shutdown() override { Stop(); }
    void Poll() override;
    bool IsOpen() const override;

    void Answer(const NetworkAddress& sender);
    void Stop();

    uint8_t GameKind() const { return mRecord.kind; }
    const SessionRecord& Record() const { return mRecord; }
    Connection* Link() const { return mLink.get(); }
    ReplyRateLimiter& Limiter() { return mLimiter; }

private:
    SessionRecord mRecord;
    std::unique_ptr<Connection> mLink;
    NetworkAddress mAnnounceAddress;
    ReplyRateLimiter mLimiter;
    std::vector<NetworkAddress> mAskers;
};
