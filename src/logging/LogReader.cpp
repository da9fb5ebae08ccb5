/*
 * Replays a log through a borrowed main port: open() tests the file, start() borrows the port,
 * repeated pump() calls move the bytes, and close() returns the port, which reaching the end does
 * not do.
 */
#include "logging/LogReader.h"

#include "zelk/ZelkLink.h"

bool LogReader::open(const std::string& path, std::string* error)
{
    close();
    std::string why;
    if (!m_transport.open(path, PortSettings{}, why)) {
        if (error)
            *error = why;
        return false;
    }
    m_transport.close();
    m_path = path;
    m_state = State::Running;
    return true;
}

bool LogReader::start(ZelkLink& link)
{
    if (m_state != State::Running)
        return false;
    link.ResetReceiverState();
    std::string why;
    if (!link.session().lendMain(m_transport, m_path, &why)) {
        // Given back here because m_link is still null, so close() would skip it.
        link.session().giveBackMain();
        m_state = State::Finished;
        return false;
    }
    m_link = &link;
    m_packets = 0;
    // Every packet the replay frames, whatever its route (not those of the
    // IndoorClock tool's own ports).
    m_counter = link.events.rawPacket.connect([this](PortChannel& ch, int, int, const uint8_t*, int dir) {
        m_packets += dir == 1 && m_link && &ch == &m_link->mainPort();
    });
    return true;
}

void LogReader::close()
{
    // Counting ends before the port goes back; m_packets keeps its total until the next start().
    m_counter.reset();
    if (m_link) {
        m_link->session().giveBackMain();
        m_link = nullptr;
    }
    if (m_state == State::Running)
        m_state = State::Finished;
}

uint32_t LogReader::pump()
{
    if (m_state != State::Running || !m_link)
        return 0;
    const uint64_t before = m_transport.bytesRead();
    m_link->DrainMain();
    // bytesRead() is cumulative: 65536 before and 70000 after gives 4464 for this call.
    const uint32_t n = uint32_t(m_transport.bytesRead() - before);
    if (m_transport.atEnd() || !m_link->mainPort().open)
        m_state = State::Finished;
    return n;
}

uint64_t LogReader::packets() const
{
    return m_packets;
}
