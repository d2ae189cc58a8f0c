// A joining machine's endpoint for information queries: sends time-stamped
// queries (1013) and hands the replies (1012) to the decoder it was given;
// the decoded game replies go on to its handler.
#pragma once

#include "net/Connection.h"
#include "net/MessageDispatcher.h"

#include <memory>

class GameInfoHandler;

class InfoQuery : public MessageDispatcher
{
public:
    // The handler, when given, outlives the query (its owner).
    InfoQuery(const NetworkAddress& localAddress, MessageDecoder replyDecoder, int8_t channel,
              GameInfoHandler* handler = nullptr);
    ~InfoQuery() override;

    void Shutdown() override;
    void Poll() override;
    bool IsOpen() const override;

    // Sends a query stamped with the current millisecond clock.
    bool Send(const NetworkAddress& address);

    Connection* Link() const { return mLink.get(); }
    GameInfoHandler* Handler() const { return mHandler; }

private:
    std::unique_ptr<Connection> mLink;
    GameInfoHandler* mHandler;
};
