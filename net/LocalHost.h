// The local machine's address and the start and stop of the socket layer.
#pragma once

#include "core/String.h"

#include <set>

// Starts the socket layer (version 1.1); remembers success.
bool StartWinsock();
void StopWinsock();

// The local machine's IPv4 address as dotted text, found once and cached
// (looked for again while no attempt has succeeded).
String GetLocalAddress();
// The address of the one active dial-up link. There is no dial-up support
// here: always false.
bool GetDialUpAddress(String* out);
// The address of the first interface that is up and not the loopback, else
// of the loopback itself; never the host name's loopback alias.
bool GetHostNameAddress(String* out);
// Fills the set (when given) with the dotted text of every IPv4 address of
// the machine's interfaces; returns how many there are, 0 on failure.
int EnumerateLocalAddresses(std::set<String>* addresses);
