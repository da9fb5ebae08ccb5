#include "share/WebUnits.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>

#include "display/StatusTexts.h"
#include "logging/Alerts.h"
#include "logging/PlotHistory.h"
#include "logging/ReceiverEvents.h"
#include "platform/SystemClock.h"
#include "platform/Text.h"
#include "share/MetricsPage.h"
#include "share/MetricsServer.h"
#include "share/WebPage.h"
#include "stability/Deviations.h"

namespace {
QJsonValue Number(double v)
{
    return std::isfinite(v) ? QJsonValue(v) : QJsonValue();
}

QString TimeText(int64_t unixMs)
{
    const SystemCalendar c = CalendarOfUnixMs(unixMs);
    return QString::fromStdString(Fmt("%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", c.year, c.month, c.day, c.hour,
                                      c.minute, c.second, c.milliseconds));
}

QString Hex16(unsigned v)
{
    return QString::fromStdString(Fmt("0x%04X", v & 0xFFFFu));
}

std::string Compact(const QJsonObject& o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact).toStdString();
}

MetricsServer::Page Json(const QJsonObject& o)
{
    return {200, "application/json", Compact(o), "Cache-Control: no-store\r\n"};
}

MetricsServer::Page Refused(int status, const char* why)
{
    return {status, "application/json", std::string("{\"error\":\"") + why + "\"}"};
}

// A whole number of the query from `lo` to `hi`, `fallback` when absent;
// false when present and not such a number.
bool QueryNumber(const std::string& query, const char* key, long long lo, long long hi, long long fallback,
                 long long& out)
{
    const std::string v = QueryValue(query, key);
    if (v.empty()) {
        out = fallback;
        return true;
    }
    char* end = nullptr;
    out = std::strtoll(v.c_str(), &end, 10);
    return *end == '\0' && out >= lo && out <= hi;
}

// One event of a stream: a unit's fields.
std::string StreamEvent(const WebUnit& unit)
{
    return "data: " + Compact(unit.json()) + "\n\n";
}

const char* const kStream = "/api/stream";
constexpr size_t kStreamLength = 11;
} // namespace

void AddReceiverJson(QJsonObject& o, const ReceiverState& st, const LinkMetrics& link, const AlertVerdict& health)
{
    if (st.supplementalCount > 0) {
        const SupplementalTiming& s = st.supplemental;
        QJsonObject r;
        r["time"] = TimeText(link.lastReportUnixMs);
        r["stale"] = !link.linkUp;
        r["ppsOffsetNs"] = Number(s.ppsOffset);
        r["frequencyOffsetPpb"] = Number(s.clockOffset);
        r["dacVoltage"] = Number(s.dacVoltage);
        r["temperature"] = Number(s.temperature);
        r["receiverMode"] = int(s.receiverMode);
        r["discMode"] = int(s.discMode);
        r["receiverModeText"] = QString::fromStdString(ReceiverModeText(s.receiverMode));
        r["discModeText"] = QString::fromStdString(DiscModeText(s.discMode));
        r["holdoverSeconds"] = double(s.holdover);
        int used = 0;
        for (int i = 0; i < st.selection.count && i < kLevelRows; ++i)
            used += st.selection.sv[i] > 0 ? 1 : 0;
        r["satellitesUsed"] = used;
        o["lastReport"] = r;
        QJsonArray names, criticalTexts, minorTexts;
        for (int bit = 0; bit < 16; ++bit) {
            if (s.criticalAlarms & (1u << bit)) {
                names.append(QString::fromStdString(AlarmLabel(true, bit)));
                criticalTexts.append(QString::fromStdString(CriticalAlarmName(bit)));
            }
            if (s.minorAlarms & (1u << bit)) {
                names.append(QString::fromStdString(AlarmLabel(false, bit)));
                minorTexts.append(QString::fromStdString(MinorAlarmName(bit)));
            }
        }
        o["alarms"] = QJsonObject{{"critical", Hex16(s.criticalAlarms)},
                                  {"minor", Hex16(s.minorAlarms)},
                                  {"names", names},
                                  {"criticalTexts", criticalTexts},
                                  {"minorTexts", minorTexts}};
    } else {
        o["lastReport"] = QJsonValue();
        o["alarms"] = QJsonValue();
    }
    QJsonArray reasons;
    for (const std::string& why : health.reasons)
        reasons.append(QString::fromStdString(why));
    o["health"] = QJsonObject{{"level", HealthName(health.health)}, {"reasons", reasons}};
}

QJsonObject HistoryJson(const std::string& name, const PlotHistory& history, int64_t seconds, int buckets,
                        int64_t nowMs)
{
    seconds = std::clamp<int64_t>(seconds, 1, WebUnits::kMaxSeconds);
    buckets = std::clamp(buckets, 1, 4000);
    int64_t earliest = 0, latest = nowMs;
    if (!history.empty())
        history.timeBounds(earliest, latest);
    const int64_t t0 = latest - seconds * 1000;
    PlotTraces traces;
    history.decimate(t0, latest, buckets, traces);
    static const char* const kNames[kPlotQuantities] = {"pps", "freq", "dac", "temp"};
    QJsonObject series;
    for (int q = 0; q < kPlotQuantities; ++q) {
        // Seconds after `from` (to a tenth), then the value: t, v, t, v, ...
        QJsonArray points;
        for (const PlotPoint& p : traces.points[size_t(q)]) {
            points.append(std::round((p.x - double(t0)) / 100.0) / 10.0);
            points.append(Number(p.y));
        }
        series[kNames[q]] = points;
    }
    QJsonObject o;
    o["name"] = QString::fromStdString(name);
    o["seconds"] = double(seconds);
    o["from"] = TimeText(t0);
    o["fromMs"] = double(t0);
    o["to"] = TimeText(latest);
    o["samples"] = double(traces.samplesInRange);
    o["series"] = series;
    return o;
}

QJsonObject AllanDeviationJson(const StabilityResult& result, const std::vector<int64_t>& taus)
{
    QJsonObject adev;
    for (const StabilityRow& row : result.rows)
        if (taus.empty() || std::find(taus.begin(), taus.end(), row.m) != taus.end())
            adev[QString::number(std::llround(row.tau))] = Number(row[Deviation::Oadev].value);
    return adev;
}

QJsonObject EventsJson(const std::string& name, const ReceiverEvents& events, size_t count)
{
    QJsonArray list;
    for (size_t i = 0; i < events.size() && i < count; ++i) {
        const ReceiverEvent& e = events.at(i);
        list.append(QJsonObject{{"number", double(e.number)},
                                {"time", TimeText(e.pcMs)},
                                {"kind", EventKindName(e.kind)},
                                {"raised", e.raised},
                                {"text", QString::fromStdString(e.text)}});
    }
    return QJsonObject{{"name", QString::fromStdString(name)}, {"events", list}};
}

LinkWebUnit::LinkWebUnit(std::string name, const MetricsSource& source, const PlotHistory& history,
                         const ReceiverEvents& events, std::function<AlertVerdict()> health,
                         std::function<StabilityResult()> stability)
    : m_name(std::move(name)),
      m_source(source),
      m_history(history),
      m_events(events),
      m_health(std::move(health)),
      m_stability(std::move(stability))
{
}

QJsonObject LinkWebUnit::json() const
{
    const LinkMetrics link = m_source.linkMetrics();
    QJsonObject o;
    o["name"] = QString::fromStdString(m_name);
    o["title"] = QJsonValue();
    o["device"] = QString::fromStdString(link.device);
    o["state"] = link.linkUp ? "up" : link.portOpen ? "silent" : "closed";
    o["linkUp"] = link.linkUp;
    o["portOpen"] = link.portOpen;
    o["packets"] = double(link.packetsReceived);
    o["packetsDropped"] = double(link.packetsDropped);
    o["lastError"] = QJsonValue();
    o["shareClients"] = double(link.shareClients);
    o["allanDeviation"] = m_stability ? AllanDeviationJson(m_stability()) : QJsonObject();
    AddReceiverJson(o, m_source.receiverState(), link, m_health ? m_health() : AlertVerdict());
    return o;
}

WebUnits::WebUnits(MetricsServer& server, std::function<std::vector<const WebUnit*>()> units,
                   std::function<int64_t()> nowMs, QObject* parent)
    : QObject(parent), m_server(server), m_units(std::move(units)), m_now(std::move(nowMs))
{
    AddWebPage(m_server, [this](const std::string& name) { return find(name) != nullptr; });
    m_server.addQueryPage(
        "/api/history",
        [this](const std::string& path, const std::string& query) {
            const WebUnit* u = find(path.substr(13));
            if (!u)
                return Refused(404, "no such unit");
            long long seconds = 0, buckets = 0;
            if (!QueryNumber(query, "seconds", 1, kMaxSeconds, 3600, seconds))
                return Refused(400, "seconds must be 1 to 86400");
            if (!QueryNumber(query, "points", 1, 4000, 600, buckets))
                return Refused(400, "points must be 1 to 4000");
            return Json(HistoryJson(u->name(), u->history(), seconds, int(buckets), m_now()));
        },
        true);
    m_server.addPage(
        "/api/events",
        [this](const std::string& path) {
            const WebUnit* u = find(path.substr(12));
            return u ? Json(EventsJson(u->name(), u->events(), kEvents)) : Refused(404, "no such unit");
        },
        true);
    m_server.addStream(kStream, [this](const std::string& path) { return streamEvents(path); }, true);
    m_timer = new QTimer(this);
    m_timer->setInterval(kPublishMs);
    connect(m_timer, &QTimer::timeout, this, [this] { publish(); });
}

void WebUnits::start()
{
    m_timer->start();
}

void WebUnits::stop()
{
    m_timer->stop();
}

const WebUnit* WebUnits::find(const std::string& name) const
{
    for (const WebUnit* u : m_units())
        if (u->name() == name)
            return u;
    return nullptr;
}

std::optional<std::string> WebUnits::streamEvents(const std::string& path) const
{
    if (path == kStream) {
        std::string out;
        for (const WebUnit* u : m_units())
            out += StreamEvent(*u);
        return out;
    }
    const WebUnit* u = path.size() > kStreamLength + 1 ? find(path.substr(kStreamLength + 1)) : nullptr;
    if (!u)
        return std::nullopt;
    return StreamEvent(*u);
}

void WebUnits::publish()
{
    const std::vector<std::string> paths = m_server.streamPaths();
    if (paths.empty())
        return;
    // Each unit's fields are made once, whichever streams want them.
    const std::vector<const WebUnit*> units = m_units();
    std::map<const WebUnit*, std::string> made;
    for (const std::string& path : paths) {
        const std::string one = path.size() > kStreamLength + 1 ? path.substr(kStreamLength + 1) : std::string();
        std::string out;
        for (const WebUnit* u : units) {
            if (!one.empty() && u->name() != one)
                continue;
            auto e = made.find(u);
            if (e == made.end())
                e = made.emplace(u, StreamEvent(*u)).first;
            out += e->second;
        }
        if (!out.empty())
            m_server.sendToStreams(path, out);
    }
}
