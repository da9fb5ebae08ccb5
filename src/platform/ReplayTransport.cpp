#include "platform/ReplayTransport.h"

#include "platform/FilePaths.h"

size_t ReplayTransport::pull(uint8_t* buffer, size_t max)
{
    m_file.read(reinterpret_cast<char*>(buffer), std::streamsize(max));
    const std::streamsize got = m_file.gcount();
    if (m_file.bad())
        m_error = "read error";
    return got > 0 ? size_t(got) : 0;
}

void ReplayTransport::startReader()
{
    m_reader = std::make_unique<LogReader>([this](uint8_t* buffer, size_t max) { return pull(buffer, max); });
    // The kind is known from the first bytes; a damaged header is said at once.
    m_reader->nextTimeNs();
    if (!m_reader->error().empty())
        m_error = m_reader->error();
}

void ReplayTransport::plainFrom()
{
    m_reader = std::make_unique<LogReader>( [this](uint8_t* buffer, size_t max) { return pull(buffer, max); }, LogKind::Plain);
}

bool ReplayTransport::open(const std::string& name, const PortSettings&, std::string& error)
{
    close();
    // The factory's name for it (replay:PATH) or the path itself.
    const std::string path = name.rfind("replay:", 0) == 0 ? name.substr(7) : name;
    errno = 0;
    m_file.open(LogPath(path), std::ios::binary | std::ios::in);
    if (!m_file) {
        error = LastFileError();
        m_file.clear();
        return false;
    }
    std::error_code ec;
    const auto size = std::filesystem::file_size(LogPath(path), ec);
    m_size = ec ? 0 : uint64_t(size);
    m_base = 0;
    m_limit = 0;
    m_oneRecord = false;
    m_error.clear();
    m_atEnd = false;
    startReader();
    m_read = m_reader->fileOffset();
    m_atEnd = !m_error.empty();
    return true;
}

void ReplayTransport::close()
{
    if (m_file.is_open())
        m_file.close();
    m_file.clear();
    m_reader.reset();
    m_atEnd = true;
}

int64_t ReplayTransport::bytesAvailable()
{
    if (m_atEnd)
        return 0;
    // A file that grows while it is replayed is read to its end as it was
    // when it was opened; one that cannot be sized is read until it ends.
    return m_size > m_read ? int64_t(m_size - m_read) : 1;
}

int64_t ReplayTransport::read(uint8_t* buffer, int64_t max)
{
    if (m_atEnd || max <= 0 || !m_reader)
        return 0;
    if (m_limit > 0 && max > m_limit)
        max = m_limit;
    const size_t n = m_reader->read(buffer, size_t(max), m_oneRecord);
    m_read = m_base + m_reader->fileOffset();
    if (!m_reader->error().empty())
        m_error = m_reader->error();
    if (m_reader->atEnd() || !m_error.empty())
        m_atEnd = true;
    return int64_t(n);
}

int64_t ReplayTransport::nextTimeNs()
{
    if (m_atEnd || !m_reader)
        return -1;
    const int64_t t = m_reader->nextTimeNs();
    if (!m_reader->error().empty())
        m_error = m_reader->error();
    if (t < 0 && m_reader->atEnd())
        m_atEnd = true;
    return t;
}

bool ReplayTransport::seek(uint64_t offset)
{
    if (!m_file.is_open() || !m_reader)
        return false;
    if (m_size > 0 && offset > m_size)
        offset = m_size;
    if (!stamped()) {
        m_file.clear();
        m_file.seekg(std::streamoff(offset));
        if (!m_file) {
            m_file.clear();
            return false;
        }
        // Read on from there (a plain log's bytes never start a header).
        m_base = offset;
        m_read = offset;
        plainFrom();
        m_atEnd = m_size > 0 && offset >= m_size;
        return true;
    }
    // The records are found from the start of the file to the one there.
    m_file.clear();
    m_file.seekg(0);
    if (!m_file) {
        m_file.clear();
        return false;
    }
    m_error.clear();
    m_base = 0;
    startReader();
    const bool there = m_reader->skipTo(offset);
    m_read = m_reader->fileOffset();
    if (!m_reader->error().empty())
        m_error = m_reader->error();
    m_atEnd = !there || m_reader->atEnd();
    return true;
}
