// The log line of a failed socket call, shared by the sockets and the listen
// port.
#pragma once

// Logs text and the error as the system words it:
// "bind() error (address already in use)".
void LogSocketError(const char* text, int code);
