// Test double of a device: bytes to deliver, bytes written, injected loss.
#pragma once
#include <deque>
#include <string>
#include <vector>

#include "platform/SerialTransport.h"

class FakeTransport : public SerialTransport {
public:
    bool open(const std::string& name, const PortSettings& settings, std::string& error) override
    {
        if (failOpen) {
            error = failReason;
            return false;
        }
        openedName = name;
        openedSettings = settings;
        m_open = true;
        ++openCount;
        return true;
    }
    void close() override { m_open = false; }
    bool isOpen() const override { return m_open; }
    int64_t bytesAvailable() override { return m_open ? int64_t(incoming.size()) : 0; }
    int64_t read(uint8_t* buffer, int64_t max) override
    {
        int64_t n = 0;
        while (n < max && !incoming.empty()) {
            buffer[n++] = incoming.front();
            incoming.pop_front();
        }
        return n;
    }
    int64_t write(const uint8_t* bytes, int64_t count) override
    {
        if (!m_open || failWrites)
            return -1;
        // A stalled device takes nothing; a partial one takes what fits.
        const int64_t n = stallWrites ? 0 : (writeLimit >= 0 && count > writeLimit ? writeLimit : count);
        written.insert(written.end(), bytes, bytes + n);
        return n;
    }

    void feed(const std::vector<uint8_t>& bytes) { incoming.insert(incoming.end(), bytes.begin(), bytes.end()); }
    // The device goes away: closed, then the owner is told.
    void pull(const std::string& why = "device removed")
    {
        m_open = false;
        if (onLost)
            onLost(why);
    }

    std::deque<uint8_t> incoming;
    std::vector<uint8_t> written;
    std::string openedName;
    PortSettings openedSettings;
    bool failOpen = false;
    std::string failReason = "no such port";
    int openCount = 0;
    bool failWrites = false;   // every write fails (-1)
    bool stallWrites = false;  // every write takes nothing (0)
    int64_t writeLimit = -1;   // a write takes at most this many bytes

private:
    bool m_open = false;
};

// Frames a packet (id first) as the wire carries it.
std::vector<uint8_t> Frame(const std::vector<uint8_t>& packet);
