#include "logging/LogReader.h"

#include "logging/LogFiles.h"
#include "zelk/ZelkLink.h"

bool LogReader::open(const std::string& path, std::string* error)
{
    close();
    errno = 0;
    m_file.open(LogPath(path), std::ios::binary | std::ios::in);
    if (!m_file) {
        if (error)
            *error = LastFileError();
        m_file.clear();
        return false;
    }
    m_path = path;
    m_error.clear();
    m_total = 0;
    m_packets = 0;
    m_state = State::Running;
    return true;
}

void LogReader::close()
{
    if (m_file.is_open())
        m_file.close();
    m_file.clear();
    if (m_state == State::Running)
        m_state = State::Finished;
}

uint32_t LogReader::readBlock(ZelkLink& link)
{
    if (m_state != State::Running)
        return 0;
    PortChannel& ch = link.MainPort;
    m_file.read(reinterpret_cast<char*>(ch.receiveBuffer), kReceiveBufferSize);
    const std::streamsize got = m_file.gcount();
    const uint32_t n = got > 0 ? uint32_t(got) : 0;
    if (m_file.bad())
        m_error = "read error";
    m_total += n;

    ch.readPosition = 0;
    ch.bytesPending = n;
    while (ch.bytesPending > 0) {
        if (FeedFrameByte(ch) > 0) {
            ++m_packets;
            link.DispatchMainPacket(ch);
        }
    }
    ch.readPosition = 0;

    if (n < uint32_t(kReceiveBufferSize) || m_file.bad())
        m_state = State::Finished;
    return n;
}
