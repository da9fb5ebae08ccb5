// The packet log: every block that a drain of any channel read, appended
// to a file exactly as it arrived (no header, no records, no time stamps).
// The file is opened, written and closed per block, so it is complete on
// disk at every moment and a crash loses nothing that was read.
// The time-stamped kind (platform/StampedLog.h) writes the same blocks as
// records with the machine time of each; a record is in the file whole or
// not at all (a write that fails part-way is cut back).
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "logging/WriteFailures.h"
#include "platform/StampedLog.h"

class PacketLogWriter {
public:
    // Creates the file empty (an existing file is truncated) and turns
    // logging on. A file that cannot be created leaves logging off and says
    // why in `error`.
    bool start(const std::string& path, std::string* error = nullptr, LogKind kind = LogKind::Plain);
    void stop() { m_running = false; }
    bool running() const { return m_running; }
    const std::string& path() const { return m_path; }

    // Appends one block while logging is on. A block that cannot be written
    // is lost and logging stays on; the first failure of a run of failures
    // is reported through onError, a later success ends the run.
    // `unixNs` is the machine time the block was read at (the time-stamped
    // kind keeps it; 0: now).
    void AppendRawBlock(const uint8_t* bytes, uint32_t count, int64_t unixNs = 0);
    LogKind kind() const { return m_kind; }

    // Told once per run of failed writes, with the reason.
    std::function<void(const std::string& why)> onError;
    // Told at the first block written after a run of failures, with the bytes lost in it.
    std::function<void(uint64_t lost)> onRecovered;

    uint64_t bytesWritten() const { return m_written; }
    uint64_t bytesLost() const { return m_failures.lost(); }

private:
    std::string m_path;
    bool m_running = false;
    uint64_t m_written = 0;
    LogKind m_kind = LogKind::Plain;
    uint64_t m_fileSize = 0;   // the time-stamped kind: bytes in the file, ending at a record's end
    WriteFailures m_failures;   // lost in bytes
};
