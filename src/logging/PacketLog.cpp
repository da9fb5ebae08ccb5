#include "logging/PacketLog.h"

#include <filesystem>
#include <fstream>

#include "platform/FilePaths.h"
#include "platform/SystemClock.h"

bool PacketLogWriter::start(const std::string& path, std::string* error, LogKind kind)
{
    errno = 0;
    std::ofstream f(LogPath(path), std::ios::binary | std::ios::trunc);
    // The time-stamped kind starts with its header.
    const std::string header = kind == LogKind::Stamped ? StampedLogHeader() : std::string();
    if (f && !header.empty()) {
        f.write(header.data(), std::streamsize(header.size()));
        f.close();
    }
    if (!f) {
        if (error)
            *error = LastFileError();
        m_running = false;
        return false;
    }
    m_path = path;
    m_kind = kind;
    m_running = true;
    m_written = 0;
    m_fileSize = header.size();
    m_failures.reset();
    return true;
}

void PacketLogWriter::AppendRawBlock(const uint8_t* bytes, uint32_t count, int64_t unixNs)
{
    if (!m_running || count == 0 || !bytes)
        return;
    errno = 0;
    bool ok = false;
    const bool stamped = m_kind == LogKind::Stamped;
    {
        std::ofstream f(LogPath(m_path), std::ios::binary | std::ios::app);
        if (f) {
            if (stamped) {
                uint8_t head[kStampedRecordHeaderSize];
                StampedRecordHeader(unixNs ? unixNs : MachineClock().nowUnixNs(), count, head);
                f.write(reinterpret_cast<const char*>(head), sizeof head);
            }
            f.write(reinterpret_cast<const char*>(bytes), std::streamsize(count));
            f.close();
            ok = !f.fail();
        }
    }
    if (ok) {
        m_written += count;
        if (stamped)
            m_fileSize += kStampedRecordHeaderSize + count;
        m_failures.succeeded(onRecovered);
        return;
    }
    // A record cut off part-way would read as damage: back to the last whole one.
    if (stamped) {
        std::error_code ec;
        const std::string why = LastFileError();
        std::filesystem::resize_file(LogPath(m_path), m_fileSize, ec);
        m_failures.failed(count, onError, [&why] { return why; });
        return;
    }
    m_failures.failed(count, onError, LastFileError);
}
