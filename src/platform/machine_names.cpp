/*
 * Collects the names and addresses by which this machine may be reached: the fixed loopback names,
 * the host name and its canonical name, then each interface's numeric address. Nothing is
 * deduplicated, so a name may appear twice.
 */
#include "platform/machine_names.h"

#include <ifaddrs.h>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <climits>

namespace platform {

namespace {

// gethostname gets one byte less than the buffer, so the zeroed last byte always ends the text
// even if the name is cut short. A failed lookup still leaves the bare host name. The canonical
// name is taken from the first result only.
void AddHostNames(std::vector<std::string>& names) {
  char host[HOST_NAME_MAX + 1] = {};
  if (gethostname(host, sizeof host - 1) != 0 || host[0] == '\0') return;
  names.emplace_back(host);
  addrinfo hints{};
  hints.ai_flags = AI_CANONNAME;
  hints.ai_family = AF_UNSPEC;
  addrinfo* found = nullptr;
  if (getaddrinfo(host, nullptr, &hints, &found) != 0) return;
  if (found != nullptr && found->ai_canonname != nullptr) names.emplace_back(found->ai_canonname);
  freeaddrinfo(found);
}

// Interfaces with no address, or with one that is neither IPv4 nor IPv6, are skipped.
void AddInterfaceAddresses(std::vector<std::string>& names) {
  ifaddrs* interfaces = nullptr;
  if (getifaddrs(&interfaces) != 0) return;
  for (const ifaddrs* entry = interfaces; entry != nullptr; entry = entry->ifa_next) {
    if (entry->ifa_addr == nullptr) continue;
    const int family = entry->ifa_addr->sa_family;
    if (family != AF_INET && family != AF_INET6) continue;
    const socklen_t length = family == AF_INET ? sizeof(sockaddr_in) : sizeof(sockaddr_in6);
    char text[NI_MAXHOST];
    if (getnameinfo(entry->ifa_addr, length, text, sizeof text, nullptr, 0, NI_NUMERICHOST) != 0) continue;
    std::string address = text;
    // A link-local IPv6 address comes with its zone ("fe80::1%eth0"); a
    // Host header never carries that.
    if (const std::size_t zone = address.find('%'); zone != std::string::npos) address.erase(zone);
    names.push_back(address);
  }
  freeifaddrs(interfaces);
}

}  // namespace

std::vector<std::string> MachineNamesAndAddresses() {
  std::vector<std::string> names = {"localhost", "127.0.0.1", "::1"};
  AddHostNames(names);
  AddInterfaceAddresses(names);
  return names;
}

}  // namespace platform
