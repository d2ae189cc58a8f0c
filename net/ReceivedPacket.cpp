/*
 * Fills a packet for one of two origins: a channel, where Sender() stays null, or a datagram's
 * address.
 */
#include "net/ReceivedPacket.h"

#include "net/NetworkMessage.h"

ReceivedPacket::ReceivedPacket(int8_t channel, const CommBuffer& payload) : mChannel(channel), mPayload(payload) {}

ReceivedPacket::ReceivedPacket(const NetworkAddress& sender, const CommBuffer& payload)
    : mChannel(kChannelDatagram), mSender(std::make_unique<NetworkAddress>(sender)), mPayload(payload)
{
}
