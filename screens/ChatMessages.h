// The chat line (game message 92) as the lobby's chat panel and the
// battle's command line send and show it.
#pragma once

#include <cstdint>
#include <string>

class MessageArg;

namespace chatmessage {

// Sends the text from the local player: to the local force's team wrapped
// in "[" and "]", or to everybody as it is. Nothing for an empty text or
// without a rules engine or router.
void Send(const char* text, bool toTeam);
// The line shown for a received chat message: "name: text", or " : text"
// when no player has the id; one safe line without control bytes.
std::string ShownLine(int8_t senderId, const char* text);
// The message's sender (a network id) and text (a String argument; anything
// else reads as no text).
int8_t SenderOf(const MessageArg* arg);
const char* TextOf(const MessageArg* arg);

} // namespace chatmessage
