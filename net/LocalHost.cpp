/*
 * Starts and stops the socket layer and finds this machine's IPv4 addresses from its network
 * interfaces. The address is kept in file-level state once found, and a failed search is repeated
 * on the next call.
 */
#include "net/LocalHost.h"

#include "core/LogStream.h"
#include "platform/winsock/LocalInterfaces.h"
#include "platform/winsock/WinSock.h"

namespace {

bool gWinsockStarted = false;
String gLocalAddress;
bool gLocalAddressFound = false;

String DottedText(uint32_t networkOrder)
{
    in_addr a{networkOrder};
    // inet_ntoa answers from a buffer that a later call on the same thread overwrites, so the text
    // goes into a String at once.
    return String(inet_ntoa(a));
}

} // namespace

bool StartWinsock()
{
    WSADATA data;
    if (WSAStartup(MAKEWORD(1, 1), &data) != 0)
        return false;
    // WSAStartup can succeed with another version than the one asked for. That start still counts
    // and must be balanced by WSACleanup.
    if (data.wVersion != MAKEWORD(1, 1)) {
        WSACleanup();
        return false;
    }
    gWinsockStarted = true;
    return true;
}

void StopWinsock()
{
    // The flag makes a stop without a successful start, or a second stop, do nothing.
    if (gWinsockStarted) {
        WSACleanup();
        gWinsockStarted = false;
    }
}

String GetLocalAddress()
{
    if (!gLocalAddressFound) {
        String found;
        // The dial-up look-up always fails, so the interface search decides. When it fails too,
        // the uncached default text is returned.
        if (GetDialUpAddress(&found) || GetHostNameAddress(&found)) {
            gLocalAddress = found;
            gLocalAddressFound = true;
        }
    }
    return gLocalAddress;
}

bool GetDialUpAddress(String*)
{
    return false;
}

bool GetHostNameAddress(String* out)
{
    char name[256];
    // The name is not used for the address; a failure here only ends the search early.
    if (gethostname(name, sizeof name) == SOCKET_ERROR) {
        gLogStream << "Farwatch: Unable to find a hostname for the local machine\n";
        gLogStream.Flush();
        return false;
    }
    // The host name may stand for a loopback alias; the interfaces tell the
    // address other machines can reach.
    const std::vector<LocalInterface> interfaces = GetLocalInterfaces();
    const LocalInterface* chosen = nullptr;
    for (const LocalInterface& itf : interfaces) {
        if (itf.up && !itf.loopback) {
            chosen = &itf;
            break;
        }
    }
    // The first pass took any non-loopback interface that was up, so whatever is up now is a
    // loopback.
    if (chosen == nullptr) {
        for (const LocalInterface& itf : interfaces) {
            if (itf.up) {
                chosen = &itf;
                break;
            }
        }
    }
    if (chosen == nullptr) {
        gLogStream << "Farwatch: Unable to find an IP address for the local machine\n";
        gLogStream.Flush();
        return false;
    }
    // A null output only asks whether an address exists.
    if (out != nullptr)
        *out = DottedText(chosen->address);
    return true;
}

int EnumerateLocalAddresses(std::set<String>* addresses)
{
    if (addresses != nullptr)
        addresses->clear();
    int count = 0;
    for (const LocalInterface& itf : GetLocalInterfaces()) {
        if (!itf.up)
            continue;
        // Counts interfaces, not distinct texts: two with the same address add 2 here but one
        // entry to the set.
        ++count;
        if (addresses != nullptr)
            addresses->insert(DottedText(itf.address));
    }
    return count;
}
