// Reads a byte stream from a TCP server such as a monitor's shared port, in
// blocking steps, for tools without an event loop. QtNetwork only.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// Whether `name` is of the form tcp://host:port.
bool IsTcpStreamName(const std::string& name);

// Connects to tcp://host:port and hands every block received to `sink`
// until the server closes the connection (true) or `sink` returns false
// (true). False with the reason when the address is bad, the connection
// cannot be made or breaks with an error.
bool ReadTcpStream(const std::string& name, const std::function<bool(const uint8_t*, size_t)>& sink,
                   std::string& error, int connectTimeoutMs = 5000);
