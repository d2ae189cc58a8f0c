/*
 * Adds the system's wording to the caller's text and flushes.
 */
#include "net/SocketErrorLog.h"

#include "core/LogStream.h"
#include "platform/winsock/WinSockErrorText.h"

void LogSocketError(const char* text, int code)
{
    gLogStream << text << "(" << WSAErrorText(code) << ")\n";
    gLogStream.Flush();
}
