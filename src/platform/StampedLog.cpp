#include "platform/StampedLog.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {
constexpr std::array<uint32_t, 256> MakeCrcTable()
{
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k)
            c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        t[i] = c;
    }
    return t;
}
constexpr std::array<uint32_t, 256> kCrcTable = MakeCrcTable();

void PutLe(uint64_t v, int bytes, uint8_t* out)
{
    for (int i = 0; i < bytes; ++i)
        out[i] = uint8_t(v >> (8 * i));
}

uint64_t GetLe(const uint8_t* in, int bytes)
{
    uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = v << 8 | in[i];
    return v;
}
} // namespace

uint32_t Crc32(const uint8_t* bytes, size_t n, uint32_t crc)
{
    crc = ~crc;
    for (size_t i = 0; i < n; ++i)
        crc = kCrcTable[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

std::string StampedLogHeader()
{
    uint8_t h[kStampedLogHeaderSize] = {};
    std::memcpy(h, kStampedLogMagic, sizeof kStampedLogMagic);
    PutLe(kStampedLogVersion, 2, h + 8);
    PutLe(kStampedLogHeaderSize, 2, h + 10);
    return std::string(reinterpret_cast<const char*>(h), sizeof h);
}

void StampedRecordHeader(int64_t unixNs, uint32_t count, uint8_t out[kStampedRecordHeaderSize])
{
    PutLe(uint64_t(unixNs), 8, out);
    PutLe(count, 4, out + 8);
    PutLe(Crc32(out, 12), 4, out + 12);
}

LogReader::LogReader(Source source) : m_source(std::move(source)) {}

LogReader::LogReader(Source source, LogKind kind) : m_source(std::move(source)), m_kind(kind), m_detected(true) {}

size_t LogReader::fill(uint8_t* out, size_t n)
{
    size_t got = 0;
    while (got < n) {
        const size_t k = m_source(out + got, n - got);
        got += k;
        if (k == 0)
            break;
    }
    return got;
}

void LogReader::damage(const std::string& what)
{
    m_error = "time-stamped log damaged at byte " + std::to_string(m_offset) + ": " + what;
    m_atEnd = true;
}

bool LogReader::detect()
{
    if (m_detected)
        return true;
    m_detected = true;
    m_head.resize(kStampedLogHeaderSize);
    m_head.resize(fill(m_head.data(), m_head.size()));
    if (m_head.size() < sizeof kStampedLogMagic ||
        std::memcmp(m_head.data(), kStampedLogMagic, sizeof kStampedLogMagic) != 0) {
        // A plain log: what was read is its first bytes.
        if (m_head.empty())
            m_atEnd = true;
        return true;
    }
    m_kind = LogKind::Stamped;
    if (m_head.size() < kStampedLogHeaderSize) {
        m_offset = m_head.size();
        damage("the header is cut off");
        return false;
    }
    const unsigned version = unsigned(GetLe(m_head.data() + 8, 2));
    const size_t headerSize = size_t(GetLe(m_head.data() + 10, 2));
    m_offset = kStampedLogHeaderSize;
    m_head.clear();
    if (version != kStampedLogVersion) {
        m_offset = 8;
        damage("version " + std::to_string(version) + " is not known (this program reads version " +
               std::to_string(kStampedLogVersion) + ")");
        return false;
    }
    if (headerSize < kStampedLogHeaderSize) {
        m_offset = 10;
        damage("header length " + std::to_string(headerSize));
        return false;
    }
    // A longer header of a later revision: what is not known is skipped.
    for (size_t rest = headerSize - kStampedLogHeaderSize; rest > 0;) {
        uint8_t scratch[256];
        const size_t k = fill(scratch, std::min(rest, sizeof scratch));
        m_offset += k;
        if (k == 0) {
            damage("the header is cut off");
            return false;
        }
        rest -= k;
    }
    return true;
}

bool LogReader::nextRecord()
{
    if (m_inRecord)
        return true;
    if (m_atEnd)
        return false;
    uint8_t h[kStampedRecordHeaderSize];
    const size_t got = fill(h, sizeof h);
    if (got == 0) {
        m_atEnd = true;   // the end, between two records
        return false;
    }
    if (got < sizeof h) {
        damage("the file ends inside a record's header (" + std::to_string(got) + " of " +
               std::to_string(kStampedRecordHeaderSize) + " bytes)");
        return false;
    }
    const uint32_t count = uint32_t(GetLe(h + 8, 4));
    if (uint32_t(GetLe(h + 12, 4)) != Crc32(h, 12)) {
        damage("a record's header fails its check");
        return false;
    }
    if (count == 0 || count > kStampedLogMaxRecord) {
        damage("a record of " + std::to_string(count) + " bytes");
        return false;
    }
    m_offset += sizeof h;
    m_nextNs = int64_t(GetLe(h, 8));
    m_left = count;
    m_inRecord = true;
    return true;
}

int64_t LogReader::nextTimeNs()
{
    if (!detect() || m_kind != LogKind::Stamped)
        return -1;
    return nextRecord() ? m_nextNs : -1;
}

size_t LogReader::read(uint8_t* out, size_t max, bool oneRecord)
{
    if (max == 0 || !detect())
        return 0;
    if (m_kind == LogKind::Plain) {
        size_t n = 0;
        if (m_headAt < m_head.size()) {
            n = std::min(max, m_head.size() - m_headAt);
            std::memcpy(out, m_head.data() + m_headAt, n);
            m_headAt += n;
        }
        if (n < max && !m_atEnd) {
            const size_t k = fill(out + n, max - n);
            if (k < max - n)
                m_atEnd = true;
            n += k;
        }
        m_offset += n;
        return n;
    }
    size_t n = 0;
    while (n < max && nextRecord()) {
        const size_t want = std::min<size_t>(m_left, max - n);
        const size_t k = fill(out + n, want);
        n += k;
        m_offset += k;
        m_left -= uint32_t(k);
        m_timeNs = m_nextNs;
        if (k < want) {
            damage("the file ends inside a record (" + std::to_string(m_left) + " of its bytes missing)");
            break;
        }
        if (m_left == 0)
            m_inRecord = false;
        if (oneRecord)
            break;
    }
    return n;
}

bool LogReader::skipTo(uint64_t offset)
{
    if (!detect())
        return false;
    uint8_t scratch[16384];
    if (m_kind == LogKind::Plain) {
        while (m_offset < offset && !m_atEnd)
            if (read(scratch, size_t(std::min<uint64_t>(offset - m_offset, sizeof scratch))) == 0)
                break;
        return m_offset >= offset;
    }
    while (nextRecord()) {
        // The record holds the offset (or it is at its header): go on from it.
        if (m_offset + m_left > offset)
            return true;
        while (m_inRecord && read(scratch, std::min<size_t>(m_left, sizeof scratch), true) > 0) {
        }
        if (m_inRecord)
            return false;
    }
    return false;
}
