// A pseudo-terminal for the simulated receiver: the simulator holds the
// master side, a client (the monitor) opens slavePath() as a serial port.
#pragma once
#include <cstdint>
#include <string>

// The line as the client set it on the slave side. A pseudo-terminal keeps
// eight data bits without parity whatever the client asks for, so only
// what it does keep is reported.
struct PtyLineState {
    uint32_t baudRate = 0;     // 0 when the rate is not one of the common ones
    int stopBits = 1;          // 1 or 2
    bool hardwareFlow = false; // RTS/CTS
    bool softwareFlow = false; // XON/XOFF in either direction
};

class Pty {
public:
    Pty() = default;
    ~Pty();
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    // Opens a new master; the slave is in raw mode and one descriptor of it
    // stays open here, so that writes before a client opens do not fail.
    bool open(std::string* error);
    bool isOpen() const { return m_master >= 0; }
    // The master descriptor (for a read notifier), -1 when closed.
    int masterFd() const { return m_master; }
    // The device a client opens, "/dev/pts/N".
    const std::string& slavePath() const { return m_slavePath; }

    // Bytes from the client; 0 when there are none now, -1 on an error.
    int64_t read(uint8_t* buffer, int64_t max);
    // Bytes to the client; returns the count taken. What does not fit is
    // dropped, as a receiver's output would be.
    int64_t write(const uint8_t* bytes, int64_t count);

    // Reads the line settings of the slave; false when closed.
    bool lineState(PtyLineState& out) const;

    // Closes both ends: every client is hung up and sees the device go away.
    void close();

private:
    int m_master = -1;
    int m_slave = -1;
    std::string m_slavePath;
};

// Whether a device is the client side of a pseudo-terminal (/dev/pts/N, or
// a link to one). Such a path names whatever terminal the system hands out
// next time, so it is not kept as the port to open at start.
bool IsPseudoTerminalPath(const std::string& device);
// Whether a name is a pseudo-terminal's own number (/dev/pts/N, not a link
// to one): once its owner closes it, the system hands the number to the
// next terminal opened anywhere, so it does not name the same line again.
bool NamesPseudoTerminalNumber(const std::string& device);
