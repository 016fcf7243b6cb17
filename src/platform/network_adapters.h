#pragma once
// The Ethernet adapters of this machine, and the adapter text that identifies it.
#include <string>
#include <vector>

struct NetworkAdapter {
  std::string description;       // here: the interface name
  std::string hardware_address;  // two capital hex digits per byte, run together
};

// Ethernet adapters as the system reports them (loopback and others left out).
std::vector<NetworkAdapter> ethernet_adapters();

// The first, in plain character order, of the addresses of adapters that are not
// virtual, Bluetooth or tunnel devices; of all adapters when none is left; "" when
// there are none.
std::string adapter_address_text(const std::vector<NetworkAdapter> &adapters);
std::string adapter_address_text();
