// The arbiter's maker of a networked session mode: the host's router and
// session, or a joining machine's. Installed by the application; tests
// install their own.
#pragma once

#include "core/String.h"
#include "game/Arbiter.h"

// address: this machine's address text; notBehindFirewall: the flag byte of
// the session's host description (a data port is asked for when set).
Arbiter::NetworkSession MakeNetworkSession(bool server, const String& address, bool notBehindFirewall);
