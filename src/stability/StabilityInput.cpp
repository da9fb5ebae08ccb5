#include "stability/StabilityInput.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <istream>
#include <ostream>

#include "platform/GpsTime.h"
#include "zelk/PortChannel.h"
#include "zelk/RouteTable.h"

int64_t RegularSampler::missingBefore(int64_t timeMs)
{
    if (!m_have) {
        m_have = true;
        m_last = timeMs;
        return 0;
    }
    const int64_t dt = timeMs - m_last;
    m_last = timeMs;
    // Steps rounded to the nearest whole one.
    const int64_t steps = dt >= 0 ? (dt + m_step / 2) / m_step : 0;
    return steps >= 1 ? steps - 1 : 1;
}

namespace {
// A timing flag of 8F-AB: the receiver has no time yet.
constexpr uint8_t kTimeNotSetFlag = 0x04;

std::string Trim(std::string s)
{
    const char* blanks = " \t\r\n";
    const size_t a = s.find_first_not_of(blanks);
    if (a == std::string::npos)
        return {};
    s = s.substr(a, s.find_last_not_of(blanks) - a + 1);
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"')
        s = s.substr(1, s.size() - 2);
    return s;
}

// Cells of a row. Commas, semicolons and tabs separate cells and keep
// empty ones; with none of them in the row, runs of blanks separate.
std::vector<std::string> SplitRow(const std::string& line)
{
    std::vector<std::string> cells;
    const bool delimited = line.find_first_of(",;\t") != std::string::npos;
    std::string cell;
    bool quoted = false;
    for (const char c : line) {
        if (c == '"')
            quoted = !quoted;
        const bool split = !quoted && (delimited ? (c == ',' || c == ';' || c == '\t') : (c == ' '));
        if (!split) {
            cell.push_back(c);
            continue;
        }
        if (delimited || !Trim(cell).empty())
            cells.push_back(Trim(cell));
        cell.clear();
    }
    if (delimited || !Trim(cell).empty())
        cells.push_back(Trim(cell));
    return cells;
}

// Trim as above, over a view.
std::string_view TrimView(std::string_view s)
{
    const char* blanks = " \t\r\n";
    const size_t a = s.find_first_not_of(blanks);
    if (a == std::string_view::npos)
        return {};
    s = s.substr(a, s.find_last_not_of(blanks) - a + 1);
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"')
        s = s.substr(1, s.size() - 2);
    return s;
}

// The cell `index` (0-based) of a row, cut as SplitRow cuts it; false when
// the row has fewer cells.
bool CellOf(std::string_view line, int index, std::string_view& cell)
{
    const bool delimited = line.find_first_of(",;\t") != std::string_view::npos;
    bool quoted = false;
    int n = 0;
    size_t start = 0;
    for (size_t i = 0; i <= line.size(); ++i) {
        bool split = i == line.size();
        if (!split) {
            const char c = line[i];
            if (c == '"')
                quoted = !quoted;
            split = !quoted && (delimited ? (c == ',' || c == ';' || c == '\t') : (c == ' '));
        }
        if (!split)
            continue;
        const std::string_view t = TrimView(line.substr(start, i - start));
        start = i + 1;
        if (!delimited && t.empty())
            continue;
        if (n++ == index) {
            cell = t;
            return true;
        }
    }
    return false;
}

bool ParseNumber(std::string_view cell, double& out)
{
    const char* b = cell.data();
    const char* e = b + cell.size();
    if (b != e && *b == '+')
        ++b;
    const auto r = std::from_chars(b, e, out);
    return r.ec == std::errc() && r.ptr == e && b != e;
}
} // namespace

TextSeriesReader::TextSeriesReader(const TextColumn& column, double scale)
    : m_column(column), m_scale(scale), m_index(column.column - 1)
{
    if (m_column.field.empty() && m_index < 0) {
        m_out.error = "column numbers start at 1";
        m_stopped = true;
    }
}

void TextSeriesReader::feed(const char* bytes, size_t count)
{
    const char* end = bytes + count;
    while (bytes < end && !m_stopped) {
        const char* nl = static_cast<const char*>(std::memchr(bytes, '\n', size_t(end - bytes)));
        if (!nl) {
            m_partial.append(bytes, size_t(end - bytes));
            return;
        }
        if (m_partial.empty()) {
            row(std::string_view(bytes, size_t(nl - bytes)));
        } else {
            m_partial.append(bytes, size_t(nl - bytes));
            row(m_partial);
            m_partial.clear();
        }
        bytes = nl + 1;
    }
}

TextSeries TextSeriesReader::finish()
{
    if (!m_stopped && !m_partial.empty())
        row(m_partial);
    m_partial.clear();
    m_stopped = true;
    return std::move(m_out);
}

void TextSeriesReader::row(std::string_view line)
{
    const std::string_view trimmed = TrimView(line);
    if (trimmed.empty() || trimmed[0] == '#')
        return;
    const bool wasFirst = m_first;
    m_first = false;
    if (wasFirst && !m_column.field.empty()) {
        const std::vector<std::string> cells = SplitRow(std::string(line));
        m_index = -1;
        for (size_t i = 0; i < cells.size() && m_index < 0; ++i)
            if (cells[i] == m_column.field)
                m_index = int(i);
        if (m_index < 0) {
            m_out.error = "no column named \"" + m_column.field + "\" in the header";
            m_stopped = true;
        }
        return;
    }
    double v = 0;
    std::string_view cell;
    const bool number = CellOf(line, m_index, cell) && ParseNumber(cell, v);
    if (wasFirst && !number)
        return;   // the header
    ++m_out.rows;
    v *= m_scale;
    m_out.values.push_back(number && std::isfinite(v) ? v : std::nan(""));
}

TextSeries ReadTextSeries(std::istream& in, const TextColumn& column, double scale)
{
    TextSeriesReader reader(column, scale);
    std::vector<char> block(65536);
    while (in) {
        in.read(block.data(), std::streamsize(block.size()));
        reader.feed(block.data(), size_t(in.gcount()));
    }
    TextSeries out = reader.finish();
    if (in.bad() && out.error.empty())
        out.error = "read error";
    return out;
}

// The framer of the log and the route table's bus: 8F-AB and 8F-AC reach
// the series as the table's decoders make them, as they reach the monitor.
struct PacketLogSeries::Channel {
    PortChannel ch;
    RouteBus routes{RouteTable::core()};
    ReceiverState state;
    std::vector<Subscription> subs;
};

PacketLogSeries::PacketLogSeries(LogQuantity quantity, int64_t stepMs)
    : m_channel(std::make_unique<Channel>()), m_quantity(quantity), m_sampler(stepMs), m_stepMs(stepMs)
{
    ResetPortChannel(m_channel->ch, 0);
    m_channel->subs.push_back(m_channel->routes.subscribe<PrimaryTiming>(
        ZelkRoute::PrimaryTiming, [this](const PrimaryTiming& p) { primaryTiming(p); }));
    m_channel->subs.push_back(m_channel->routes.subscribe<SupplementalTiming>(
        ZelkRoute::SupplementalTiming, [this](const SupplementalTiming& s) { supplementalTiming(s); }));
}

PacketLogSeries::~PacketLogSeries() = default;

void PacketLogSeries::reset(LogQuantity quantity)
{
    ResetPortChannel(m_channel->ch, 0);
    m_channel->state = ReceiverState{};
    values.clear();
    gaps.clear();
    reports = refusedTimes = segments = 0;
    m_quantity = quantity;
    m_sampler.reset();
    m_timeMs = m_lastMs = 0;
    m_haveTime = m_freshTime = m_haveLast = false;
}

void PacketLogSeries::feed(const uint8_t* bytes, size_t count)
{
    while (count > 0) {
        const uint32_t n = count < size_t(kReceiveBufferSize) ? uint32_t(count) : uint32_t(kReceiveBufferSize);
        FeedBytes(m_channel->ch, bytes, n, [this](PortChannel& c) { packet(c); });
        bytes += n;
        count -= n;
    }
}

void PacketLogSeries::packet(PortChannel& c)
{
    ZelkPacket packet;
    packet.channel = &c;
    packet.id = c.packetId;
    packet.payload = PayloadView{c.packetBuffer, c.packetLength};
    packet.sub = HasSubCode(packet.id) && c.packetLength > 0 ? c.packetBuffer[0] : -1;
    const int route = m_channel->routes.table().find(packet.id, packet.payload);
    if (route >= 0)
        m_channel->routes.deliver(route, packet, m_channel->state);
}

void PacketLogSeries::primaryTiming(const PrimaryTiming& p)
{
    if (p.week == 0)
        return;
    if (p.timeOfWeek >= uint32_t(kSecondsPerWeek) || (p.timingFlags & kTimeNotSetFlag)) {
        ++refusedTimes;
        return;
    }
    m_timeMs = (int64_t(p.week) * kSecondsPerWeek + int64_t(p.timeOfWeek)) * 1000;
    m_haveTime = m_freshTime = true;
}

void PacketLogSeries::supplementalTiming(const SupplementalTiming& s)
{
    ++reports;
    if (m_haveTime && !m_freshTime)
        m_timeMs += m_stepMs;
    m_freshTime = false;
    if (m_haveTime) {
        int64_t missing = 0;
        if (!m_haveLast) {
            segments = 1;
            missing = m_sampler.missingBefore(m_timeMs);
        } else if (m_timeMs < m_lastMs || m_timeMs - m_lastMs > kSegmentJumpMs) {
            // A new segment: one missing sample, and the grid starts afresh.
            ++segments;
            m_sampler.reset();
            m_sampler.missingBefore(m_timeMs);
            missing = 1;
        } else {
            missing = m_sampler.missingBefore(m_timeMs);
        }
        m_lastMs = m_timeMs;
        m_haveLast = true;
        if (missing > 0) {
            if (!gaps.empty() && gaps.back().before == values.size())
                gaps.back().length += missing;
            else
                gaps.push_back({values.size(), missing});
        }
    }
    const double v = m_quantity == LogQuantity::PpsOffset ? double(s.ppsOffset) : double(s.clockOffset);
    values.push_back(std::isfinite(v) ? v / 1e9 : std::nan(""));
}

bool LooksLikePacketLog(const uint8_t* bytes, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        const uint8_t b = bytes[i];
        if (b < 0x20 && b != '\t' && b != '\n' && b != '\r')
            return true;
    }
    return false;
}

size_t WriteValuesPerLine(std::ostream& out, const std::vector<double>& values)
{
    char cell[40];
    size_t lines = 0;
    for (const double v : values) {
        std::string line = "nan";
        if (std::isfinite(v)) {
            const auto r = std::to_chars(cell, cell + sizeof cell, v, std::chars_format::general, 10);
            line.assign(cell, size_t(r.ptr - cell));
        }
        line += '\n';
        out << line;
        ++lines;
    }
    return lines;
}
