// Replays a packet log through the MainPort in place of the device: each
// block read from the file lands in the MainPort's receive buffer, is framed
// byte by byte and every completed packet goes to the receive dispatcher.
// The raw-byte observers are not called, so a replay is neither logged
// again nor shown as raw bytes. A plain state machine: the window's timer
// calls readBlock() once per event, which keeps the window responsive.
#pragma once
#include <cstdint>
#include <fstream>
#include <string>

class ZelkLink;

class LogReader {
public:
    enum class State { Idle, Running, Finished };

    // Opens the file for reading; on failure stays idle and says why.
    bool open(const std::string& path, std::string* error = nullptr);
    void close();

    // Reads up to one receive buffer (65536 bytes) from the file, frames and
    // dispatches it. Returns the count read; a count below a full buffer
    // means the end of the file (or a read error, see error()): the state
    // becomes Finished and the caller stops the replay.
    uint32_t readBlock(ZelkLink& link);

    State state() const { return m_state; }
    bool running() const { return m_state == State::Running; }
    uint64_t totalBytes() const { return m_total; }
    uint64_t packets() const { return m_packets; }
    const std::string& error() const { return m_error; }
    const std::string& path() const { return m_path; }

private:
    std::ifstream m_file;
    std::string m_path;
    std::string m_error;
    State m_state = State::Idle;
    uint64_t m_total = 0;
    uint64_t m_packets = 0;
};
