// This machine's own names and addresses: its host name (and the full name
// the resolver gives it), "localhost", and the address of every network
// interface, IPv6 without brackets or zone. What a browser may put in the
// Host header when it means this machine.
#pragma once

#include <string>
#include <vector>

namespace platform {

std::vector<std::string> MachineNamesAndAddresses();

}  // namespace platform
