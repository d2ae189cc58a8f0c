// The registry from message type to decoder, and the loop that takes received
// packets from a link, decodes them and hands each message to its Dispatch.
// Base of every network manager and discovery endpoint.
#pragma once

#include "net/NetworkAddress.h"
#include "net/NetworkMessage.h"

#include <cstdint>
#include <map>
#include <memory>

class CommBuffer;
class Connection;
class ReceivedPacket;

// Builds a message from a received payload, or nothing. The decoder owns the
// sender it is given (datagrams only).
using MessageDecoder = std::unique_ptr<NetworkMessage> (*)(int8_t channel, std::unique_ptr<NetworkAddress> sender,
                                                           CommBuffer& payload);

// What a type claimed by two different decoders decodes with: nothing.
std::unique_ptr<NetworkMessage> DiscardDecoder(int8_t channel, std::unique_ptr<NetworkAddress> sender,
                                               CommBuffer& payload);

class MessageDispatcher
{
public:
    explicit MessageDispatcher(int8_t channel);
    MessageDispatcher(const MessageDispatcher&) = delete;
    MessageDispatcher& operator=(const MessageDispatcher&) = delete;
    virtual ~MessageDispatcher();

    // Closes the links.
    virtual void Shutdown() = 0;
    // Services the links and dispatches what arrived; once per main-loop turn.
    virtual void Poll() = 0;
    virtual bool IsOpen() const = 0;

    void RegisterDecoder(uint16_t type, MessageDecoder decoder);
    void UnregisterDecoder(uint16_t type);
    MessageDecoder FindDecoder(uint16_t type) const;
    std::unique_ptr<NetworkMessage> Decode(ReceivedPacket& packet);

    // Services the Connection held in the slot once, then (when dispatch is
    // set) decodes and dispatches its packets. The slot is read again after
    // every dispatch, since a message may replace or remove the Connection.
    void ProcessIncoming(std::unique_ptr<Connection>* slot, bool dispatch);

    bool IsValid() const { return mValid; }
    int8_t Channel() const { return mChannel; }
    bool IsStopped() const { return mStopped; }
    void SetStopped(bool stopped) { mStopped = stopped; }

protected:
    // Whether a packet of the type, from the channel, may be decoded: a
    // manager that refuses one logs why. Every packet by default.
    virtual bool AdmitsPacket(int8_t channel, uint16_t type);

    bool mValid = true;
    int8_t mChannel;
    std::map<uint16_t, MessageDecoder> mDecoders;
    bool mStopped = false;
};
