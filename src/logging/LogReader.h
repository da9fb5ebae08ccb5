// Replays a packet log in place of the device: the reader lends itself the
// main port with a ReplayTransport over the file, and every pump() drains
// the port once through the same framing and dispatch as a live receiver.
// The raw-byte observers are not called for a lent port, so a replay is
// neither logged again nor shown as raw bytes. The window's timer calls pump() once per event, which
// keeps the window responsive.
#pragma once
#include <cstdint>
#include <string>

#include "platform/ReplayTransport.h"
#include "zelk/Subscription.h"

class ZelkLink;

class LogReader {
public:
    enum class State { Idle, Running, Finished };

    // Checks that the file can be read; on failure stays idle and says why.
    bool open(const std::string& path, std::string* error = nullptr);
    // Takes the main port over for the opened file, from a cleared receiver
    // state. False (and Finished) when the file cannot be read any more.
    bool start(ZelkLink& link);
    // Ends the replay and gives the main port back (not reopening its device).
    void close();

    // Drains up to one receive buffer (65536 bytes) of the file. Returns the
    // count read; at the end of the file (or a read error, see error()) the
    // state becomes Finished and the caller stops the replay.
    uint32_t pump();

    State state() const { return m_state; }
    bool running() const { return m_state == State::Running; }
    uint64_t totalBytes() const { return m_transport.bytesRead(); }
    uint64_t packets() const;
    const std::string& error() const { return m_transport.error(); }
    const std::string& path() const { return m_path; }

private:
    ZelkLink* m_link = nullptr;
    ReplayTransport m_transport;
    std::string m_path;
    State m_state = State::Idle;
    uint64_t m_packets = 0;
    Subscription m_counter;
};
