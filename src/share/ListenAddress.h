// Where a server of the monitor listens, as the user gives it:
// "[ADDR:]PORT". A port alone means the loopback address 127.0.0.1; any
// other address is used only when the user names it.
#pragma once
#include <cstdint>
#include <string>

struct ListenAddress {
    std::string host = "127.0.0.1";   // an IPv4 or IPv6 address, never a name to look up
    uint16_t port = 0;
};

// "4001", "127.0.0.1:4001", "localhost:4001", "[::1]:4001", "0.0.0.0:4001".
// False with the reason when the text is not of that form, the port is not
// 1...65535 or the address is not an IP address.
bool ParseListenAddress(const std::string& text, ListenAddress& out, std::string& error);

bool IsLoopback(const ListenAddress& a);

// "127.0.0.1:4001", "[::1]:4001".
std::string FormatListenAddress(const ListenAddress& a);
