// The host's answering endpoint on the information port: every information
// query (1013) gets the reply the game's factory makes for its time stamp.
#pragma once

#include "net/Connection.h"
#include "net/MessageDispatcher.h"
#include "net/ReplyRateLimiter.h"

#include <functional>
#include <memory>

using InfoReplyFactory = std::function<std::unique_ptr<NetworkMessage>(uint32_t timeStamp)>;

class InfoResponder : public MessageDispatcher
{
public:
    InfoResponder(const NetworkAddress& localAddress, InfoReplyFactory factory);
    ~InfoResponder() override;

    void Shutdown() override;
    void Poll() override;
    bool IsOpen() const override;

    void Reply(const NetworkAddress& sender, uint32_t timeStamp);

    Connection* Link() const { return mLink.get(); }
    ReplyRateLimiter& Limiter() { return mLimiter; }

private:
    InfoReplyFactory mFactory;
    std::unique_ptr<Connection> mLink;
    ReplyRateLimiter mLimiter;
};
