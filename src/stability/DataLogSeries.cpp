#include "stability/DataLogSeries.h"

#include <charconv>
#include <cmath>


namespace {
constexpr int64_t kWeekSeconds = 604800;
// A jump of the time beyond this starts a new segment.
constexpr int64_t kNewSegmentMs = 86400 * 1000;

std::string_view TrimView(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

// CSV cells as the data log writes them: comma-separated, a cell quoted
// when it holds a comma or a quote (quotes doubled inside).
// Into `cells`, whose strings are reused from row to row.
void CsvCells(std::string_view line, std::vector<std::string>& cells)
{
    size_t used = 1;
    if (cells.empty())
        cells.emplace_back();
    cells[0].clear();
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                cells[used - 1].push_back('"');
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                cells[used - 1].push_back(c);
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            if (used == cells.size())
                cells.emplace_back();
            else
                cells[used].clear();
            ++used;
        } else {
            cells[used - 1].push_back(c);
        }
    }
    cells.resize(used);
    for (std::string& cell : cells) {
        const std::string_view trimmed = TrimView(cell);
        if (trimmed.size() != cell.size())
            cell = std::string(trimmed);
    }
}

std::vector<std::string> CsvCells(std::string_view line)
{
    std::vector<std::string> cells;
    CsvCells(line, cells);
    return cells;
}

bool Number(std::string_view cell, double& out)
{
    cell = TrimView(cell);
    if (!cell.empty() && cell.front() == '+')
        cell.remove_prefix(1);
    if (cell.empty())
        return false;
    const auto r = std::from_chars(cell.data(), cell.data() + cell.size(), out);
    return r.ec == std::errc() && r.ptr == cell.data() + cell.size() && std::isfinite(out);
}

bool Whole(std::string_view cell, int64_t& out)
{
    cell = TrimView(cell);
    if (cell.empty())
        return false;
    const auto r = std::from_chars(cell.data(), cell.data() + cell.size(), out);
    return r.ec == std::errc() && r.ptr == cell.data() + cell.size() && out >= 0;
}

bool EndsWith(std::string_view s, std::string_view tail)
{
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// The next line of `text` from `pos`, without its line end.
bool NextLine(std::string_view text, size_t& pos, std::string_view& line)
{
    if (pos >= text.size())
        return false;
    const size_t end = text.find('\n', pos);
    line = text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
    pos = end == std::string_view::npos ? text.size() : end + 1;
    return true;
}
} // namespace

bool LooksLikeDataLog(std::string_view text)
{
    if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    const std::string_view head = "GPS Week,TOW (s),UTC";
    return text.substr(0, head.size()) == head;
}

DataLogSeries ReadDataLogSeries(std::string_view text, const std::string& fieldName, int64_t stepMs,
                                bool counterFractional)
{
    DataLogSeries out;
    const std::string field = fieldName.empty() ? kDataLogCounterField : fieldName;
    if (!LooksLikeDataLog(text)) {
        out.error = "not a data log (its first line is not the data log's header)";
        return out;
    }
    if (stepMs <= 0) {
        out.error = "the interval of the samples must be above 0";
        return out;
    }
    size_t pos = text.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
    std::string_view line;
    NextLine(text, pos, line);
    const std::vector<std::string> header = CsvCells(line);
    size_t column = header.size();
    for (size_t i = 0; i < header.size() && column == header.size(); ++i)
        if (header[i] == field)
            column = i;
    if (column < 3) {
        out.error = "\"" + field + "\" is one of the data log's time columns, not a series";
        return out;
    }
    if (column == header.size()) {
        std::string names;
        for (size_t i = 3; i < header.size(); ++i)
            names += (names.empty() ? "" : ", ") + header[i];
        out.error = "no column \"" + field + "\" in the data log (its columns: " + (names.empty() ? "none" : names) +
                    ")";
        return out;
    }
    // The unit of the column.
    double scale = 1;
    const bool counter = field == kDataLogCounterField;
    if ((counter && !counterFractional) || EndsWith(field, "(ns)")) {
        scale = 1e-9;
        out.kind = StabilityData::Phase;
        out.kindKnown = true;
    } else if (EndsWith(field, "(ppb)")) {
        scale = 1e-9;
        out.kind = StabilityData::Frequency;
        out.kindKnown = true;
    } else if (counter) {
        out.kind = StabilityData::Frequency;
        out.kindKnown = true;
    }
    int64_t lastMs = 0;
    bool timed = false;
    std::vector<std::string> cells;
    while (NextLine(text, pos, line)) {
        if (TrimView(line).empty())
            continue;
        CsvCells(line, cells);
        int64_t week = 0, tow = 0;
        if (cells.size() < 2 || !Whole(cells[0], week) || !Whole(cells[1], tow) || week > 100000 ||
            tow >= kWeekSeconds)
            continue;   // before the receiver's first time, or not a row of the log
        ++out.rows;
        // Whole steps skipped since the previous row are missing samples; a
        // time that does not move on by half a step, or jumps over a day,
        // starts a new segment after one missing sample.
        const int64_t ms = (week * kWeekSeconds + tow) * 1000;
        int64_t missing = 0;
        if (timed) {
            const int64_t dt = ms - lastMs;
            const int64_t steps = dt >= 0 ? (dt + stepMs / 2) / stepMs : 0;
            const bool newSegment = steps < 1 || dt > kNewSegmentMs;
            missing = newSegment ? 1 : steps - 1;
            out.segments += newSegment;
        } else {
            out.segments = 1;
        }
        lastMs = ms;
        timed = true;
        if (missing > 0) {
            if (!out.gaps.empty() && out.gaps.back().before == out.values.size())
                out.gaps.back().length += missing;
            else
                out.gaps.push_back({out.values.size(), missing});
        }
        double v = 0;
        if (column < cells.size() && Number(cells[column], v)) {
            out.values.push_back(v * scale);
        } else {
            ++out.unread;
            out.values.push_back(std::nan(""));
        }
    }
    if (out.rows == 0)
        out.error = "no timed rows in the data log";
    else if (out.unread == out.rows)
        out.error = "no number in the column \"" + field + "\" of the data log";
    return out;
}
