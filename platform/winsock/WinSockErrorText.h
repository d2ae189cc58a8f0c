// The system's own text of a Winsock error number, for log lines: the
// number is mapped back to its errno ("address already in use"). Not part
// of Winsock.
#pragma once

#include <string>

std::string WSAErrorText(int error);
