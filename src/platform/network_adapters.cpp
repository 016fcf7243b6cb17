/*
 * Lists the machine's Ethernet interfaces and reduces them to one address string. On Linux the
 * list comes from getifaddrs; elsewhere it is empty, and so is the text. Nothing is cached, so
 * each call without a list asks the system again.
 */
#include "platform/network_adapters.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#if defined(__linux__)
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if_arp.h>
#include <sys/socket.h>
#endif

namespace {

bool contains_ignoring_case(const std::string &text, const std::string &word) {
  auto lower = [](std::string s) {
    // tolower is undefined for negative char values, hence the cast through unsigned char.
    for (char &c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  };
  return lower(text).find(lower(word)) != std::string::npos;
}

bool is_virtual_or_special(const NetworkAdapter &adapter) {
  static const char *const words[] = {"VMware",     "VirtualBox", "TAP-Win32", "Miniport",
                                      "Virtual PC", "Bluetooth",  "Parallels"};
  for (const char *word : words)
    if (contains_ignoring_case(adapter.description, word)) return true;
  return false;
}

// Sorting makes the result independent of listing order: "A0..", "02.." gives "02..". The by-value
// parameter keeps the caller's order intact.
std::string first_address(std::vector<std::string> addresses) {
  if (addresses.empty()) return {};
  std::sort(addresses.begin(), addresses.end());
  return addresses.front();
}

}  // namespace

std::string adapter_address_text(const std::vector<NetworkAdapter> &adapters) {
  std::vector<std::string> real;
  std::vector<std::string> all;
  for (const NetworkAdapter &adapter : adapters) {
    all.push_back(adapter.hardware_address);
    if (!is_virtual_or_special(adapter)) real.push_back(adapter.hardware_address);
  }
  return first_address(real.empty() ? all : real);
}

std::vector<NetworkAdapter> ethernet_adapters() {
  std::vector<NetworkAdapter> adapters;
#if defined(__linux__)
  ifaddrs *list = nullptr;
  if (getifaddrs(&list) != 0) return adapters;
  for (ifaddrs *item = list; item; item = item->ifa_next) {
    // An entry may carry no address; AF_PACKET entries hold the link-level one.
    if (!item->ifa_addr || item->ifa_addr->sa_family != AF_PACKET) continue;
    const auto *link = reinterpret_cast<const sockaddr_ll *>(item->ifa_addr);
    if (link->sll_hatype != ARPHRD_ETHER || link->sll_halen == 0) continue;
    NetworkAdapter adapter;
    adapter.description = item->ifa_name ? item->ifa_name : "";
    // Bounded by the array too, since sll_halen can exceed its size.
    for (unsigned i = 0; i < link->sll_halen && i < sizeof link->sll_addr; ++i) {
      // Two digits and the terminating NUL: byte 10 becomes "0A".
      char hex[3];
      std::snprintf(hex, sizeof hex, "%02X", link->sll_addr[i]);
      adapter.hardware_address += hex;
    }
    adapters.push_back(adapter);
  }
  // Names and addresses were copied into strings, so nothing returned points into the list.
  freeifaddrs(list);
#endif
  return adapters;
}

std::string adapter_address_text() { return adapter_address_text(ethernet_adapters()); }
