/*
 * Runs one receiver: it opens the device, keeps it open with growing pauses between attempts,
 * writes up to three daily logs and gives out its state as metrics and JSON. Callbacks connected
 * in the constructor carry the data: link events feed the history, the stability figures and the
 * logs, and port failures lead to scheduleRetry(). step() must be called regularly, for it drives
 * the link, makes the due retries and moves the logs to a new day. Retries are timed with m_clock,
 * whereas dates and time stamps come from the wall clock.
 */
#include "headless/MonitoredUnit.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/Text.h"
#include "share/ListenAddress.h"
#include "share/MetricsPage.h"

namespace fs = std::filesystem;

namespace {
constexpr int64_t kDayMs = 86400000;

// Days since 1970-01-01, rounded down, so days change at midnight UTC. Plain division would round
// toward zero and put times before 1970 a day late: -1 ms gives -1 here, not 0.
int64_t DayOf(int64_t unixMs)
{
    return unixMs >= 0 ? unixMs / kDayMs : -((-unixMs + kDayMs - 1) / kDayMs);
}

std::string DateText(int64_t day)
{
    const SystemCalendar c = CalendarOfUnixMs(day * kDayMs);
    return Fmt("%04d-%02d-%02d", c.year, c.month, c.day);
}

std::string TimeText(int64_t unixMs)
{
    const SystemCalendar c = CalendarOfUnixMs(unixMs);
    return Fmt("%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", c.year, c.month, c.day, c.hour, c.minute, c.second,
               c.milliseconds);
}

// The day of a log's file name "NAME-YYYY-MM-DD...", or false.
bool DayOfFileName(const std::string& file, const std::string& unit, int64_t& day)
{
    // The hyphen and the fixed places of the date keep units with similar names apart. For unit
    // "gps", "gps-2024-05-01-1.csv" matches, but in "gps-b-2024-05-01.csv" the ten characters are
    // "b-2024-05-", whose fifth is no hyphen.
    const std::string head = unit + "-";
    if (file.size() < head.size() + 10 || file.compare(0, head.size(), head) != 0)
        return false;
    const std::string d = file.substr(head.size(), 10);
    int y = 0, m = 0, dd = 0;
    if (d[4] != '-' || d[7] != '-' || std::sscanf(d.c_str(), "%4d-%2d-%2d", &y, &m, &dd) != 3)
        return false;
    SystemCalendar c;
    c.year = y;
    c.month = m;
    c.day = dd;
    day = DayOf(UnixMsOfCalendar(c));
    return true;
}

std::string Hex16(unsigned v)
{
    return Fmt("0x%04X", v & 0xFFFFu);
}

std::string JsonText(const QJsonObject& o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact).toStdString();
}
} // namespace

const char* UnitLogName(UnitLog log)
{
    switch (log) {
    case UnitLog::Packets: return "packets";
    case UnitLog::Data: return "data";
    case UnitLog::Events: return "events";
    }
    return "";
}

MonitoredUnit::MonitoredUnit(const UnitConfig& config, std::string logDir, int retentionDays, const Clock& clock,
                             const SystemClock* wall, std::unique_ptr<SerialTransport> transport)
    : m_config(config),
      m_dir((fs::path(logDir.empty() ? std::string(".") : logDir) / config.name).string()),
      m_retentionDays(retentionDays),
      m_clock(clock),
      m_wall(wall ? wall : &m_hostWall),
      m_transport(transport ? std::move(transport) : std::make_unique<SchemeTransport>()),
      m_link(m_transport.get()),
      m_sharing(m_link),
      m_stability(StabilityData::Phase, kStabilityWindow, TauSpacing::OneTwoFive)
{
    // The link runs on the same clock as the retries, so a clock passed to the constructor governs
    // both.
    m_link.tick().setClock(m_clock);
    m_sharing.clock = [this] { return m_clock.nowMs(); };
    m_sharing.wallClock = [this] { return wallMs(); };
    m_events.setClock([this] { return wallMs(); });

    // The events' listener first: it reads the previous report, which the
    // state listener after it then replaces.
    m_eventsSub = ConnectReceiverEvents(m_link, m_events);
    m_eventListener = m_events.addListener([this](const ReceiverEvent* e) {
        if (e)
            writeEvent(*e);
    });
    m_stateSub = m_link.events.stateChanged.connect([this](StateEvent e) {
        // The other state changes carry no new timing report. Letting them through would add the
        // same offsets again as if they were new samples.
        if (e != StateEvent::SupplementalTiming)
            return;
        const SupplementalTiming& s = m_link.state().supplemental;
        const int64_t now = wallMs();
        m_stability.add({now, s.ppsOffset, s.clockOffset});
        m_history.push({now, float(s.ppsOffset), float(s.clockOffset), float(s.dacVoltage), float(s.temperature)});
        // writeEvent() takes the "old" values of an event from this copy. It must be updated after
        // the events' listener has run, or old and new would be equal.
        m_prev = s;
        m_havePrev = true;
    });
    m_lostSub = m_link.events.mainPortLost.connect([this](const std::string& why) {
        m_events.portLost(m_config.device, why);
        scheduleRetry(why);
    });
    m_packetSub = m_link.observers.packetLog.connect([this](PortChannel&, const uint8_t* bytes, uint32_t n) {
        if (m_packetLog.running())
            m_packetLog.AppendRawBlock(bytes, n);
    });
    m_recordSub = m_link.events.dataLogRecord.connect([this] {
        if (m_dataLog.running())
            m_dataLog.record(m_link.state());
    });
    // An open can still fail after OpenMain() has accepted it, for instance while a connection is
    // being made. The port is closed again before the retry is planned, and open() later starts
    // afresh.
    m_transport->onOpenResult = [this](bool ok, const std::string& why) {
        if (ok)
            return;
        m_link.CloseMain();
        m_events.portOpenFailed(m_config.device, why);
        scheduleRetry(why);
    };
    m_packetLog.onError = [this](const std::string& why) { logFailed(UnitLog::Packets, why); };
    m_packetLog.onRecovered = [this](uint64_t lost) { logRecovered(UnitLog::Packets, lost); };
    m_dataLog.onError = [this](const std::string& why) { logFailed(UnitLog::Data, why); };
    m_dataLog.onRecovered = [this](uint64_t lost) { logRecovered(UnitLog::Data, lost); };
}

MonitoredUnit::~MonitoredUnit()
{
    // Stopping comes first, while the listener is still there to write the port's closing event.
    // The callback and the listener capture `this`, so they are taken away before the members go.
    stop();
    m_transport->onOpenResult = nullptr;
    m_events.removeListener(m_eventListener);
}

void MonitoredUnit::say(const std::string& line)
{
    if (report)
        report(m_config.name, line);
}

void MonitoredUnit::start()
{
    if (m_running)
        return;
    m_running = true;
    const int64_t today = DayOf(wallMs());
    std::error_code ec;
    // The result is not looked at here: if the directory cannot be made, the logs fail to open and
    // startLog() reports that.
    fs::create_directories(m_dir, ec);
    removeOldLogs(today);
    // The logs start before the port is opened, so that the result of the first open is already
    // recorded in the event log.
    startLogs(today);
    if (!m_config.share.empty()) {
        ListenAddress where;
        std::string why;
        if (!ParseListenAddress(m_config.share, where, why) ||
            !m_sharing.shareServer().start(where, false, &why)) {
            // A share server that does not start is reported but does not end the start: the unit
            // still opens its device and writes its logs.
            m_lastError = "share " + m_config.share + ": " + why;
            m_lastErrorMs = wallMs();
            say(m_lastError);
        }
    }
    open();
}

void MonitoredUnit::stop()
{
    if (!m_running)
        return;
    // Cleared before the port is closed, so a loss reported during closing finds scheduleRetry()
    // doing nothing.
    m_running = false;
    m_waiting = false;
    if (m_link.mainPort().open) {
        m_link.CloseMain();
        m_events.portClosed(m_config.device);
    }
    m_sharing.shareServer().stop();
    // Comes last so that the closing event above still reaches the event log.
    stopLogs();
}

void MonitoredUnit::open()
{
    std::string why;
    if (m_link.OpenMain(0, m_config.device, m_config.line, &why) == 0) {
        m_waiting = false;
        // The mark that step() compares with. The back-off returns to its first value only when
        // more bytes than this have arrived, so a device that opens but stays silent keeps its
        // long pauses.
        m_bytesAtOpen = m_sharing.traffic().bytes();
        m_events.portOpened(m_config.device);
        return;
    }
    m_events.portOpenFailed(m_config.device, why);
    scheduleRetry(why);
}

void MonitoredUnit::scheduleRetry(const std::string& why)
{
    if (!m_running)
        return;
    m_lastError = why;
    m_lastErrorMs = wallMs();
    m_waiting = true;
    m_retryAtMs = m_clock.nowMs() + m_backoffMs;
    // The message is made before the pause is doubled, so it states the wait that was just set.
    // With m_backoffMs at 2000 it says 2 s, and the attempt after that waits 4000 ms, or
    // kLastRetryMs if that is less.
    say(Fmt("%s: %s; next attempt in %lld s", PrintableDeviceName(m_config.device).c_str(), why.c_str(),
            static_cast<long long>(m_backoffMs / 1000)));
    m_backoffMs = std::min(m_backoffMs * 2, kLastRetryMs);
}

int64_t MonitoredUnit::retryInMs() const
{
    // -1 means no retry is planned; 0 means one is due and waits for the next step().
    return m_waiting ? std::max<int64_t>(0, m_retryAtMs - m_clock.nowMs()) : -1;
}

bool MonitoredUnit::linkUp() const
{
    return m_sharing.linkMetrics().linkUp;
}

void MonitoredUnit::step()
{
    if (!m_running)
        return;
    // The link goes first, and the time is read after it, so a retry is judged by the time after
    // the link's work.
    m_link.tick().step();
    const int64_t now = m_clock.nowMs();
    if (m_waiting && now >= m_retryAtMs) {
        // Counts attempts, failed ones included, but not the first open from start(). m_waiting
        // stays set until open() succeeds; a failure there plans the next attempt.
        ++m_reconnects;
        open();
    }
    // Data came since the port opened: the next loss starts from the first back-off.
    if (!m_waiting && m_sharing.traffic().bytes() > m_bytesAtOpen)
        m_backoffMs = kFirstRetryMs;

    const int64_t today = DayOf(wallMs());
    bool newDay = false;
    for (int i = 0; i < kUnitLogs; ++i) {
        const UnitLog log = UnitLog(i);
        const bool on = log == UnitLog::Packets ? m_config.logs.packets
                        : log == UnitLog::Data  ? m_config.logs.data
                                                : m_config.logs.events;
        Log& l = m_logs[i];
        // Passes over logs that are switched off and those already open for today. An empty path
        // with today's date means that opening failed earlier today.
        if (!on || (l.day == today && !l.path.empty()))
            continue;
        // A change of date opens the new file at once, without waiting for nextTryMs. That pause
        // holds only for another try on the same day.
        if (l.day != today)
            newDay = true;
        else if (now < l.nextTryMs)
            continue;
        startLog(log, today);
    }
    if (newDay)
        removeOldLogs(today);
}

std::string MonitoredUnit::dayPath(int64_t day, const char* extension, bool fresh) const
{
    // With `fresh`, an existing "gps-2024-05-01.zlk" leads to "gps-2024-05-01-1.zlk", then "-2",
    // with "-999" as the last name tried. Without it the plain name is returned even if the file
    // exists, which suits the event log, since that is opened for appending.
    const std::string base = (fs::path(m_dir) / (m_config.name + "-" + DateText(day))).string();
    std::string path = base + extension;
    std::error_code ec;
    // A restart on the same day keeps the earlier file and starts the next.
    for (int n = 1; fresh && fs::exists(path, ec) && n < 1000; ++n)
        path = base + "-" + std::to_string(n) + extension;
    return path;
}

void MonitoredUnit::startLogs(int64_t day)
{
    if (m_config.logs.packets)
        startLog(UnitLog::Packets, day);
    if (m_config.logs.data)
        startLog(UnitLog::Data, day);
    if (m_config.logs.events)
        startLog(UnitLog::Events, day);
}

void MonitoredUnit::startLog(UnitLog log, int64_t day)
{
    Log& l = m_logs[int(log)];
    std::error_code ec;
    // Made again at each start of a log, so logging can resume after the directory has been
    // removed while the unit ran.
    fs::create_directories(m_dir, ec);
    std::string why;
    bool ok = false;
    std::string path;
    switch (log) {
    case UnitLog::Packets:
        m_packetLog.stop();
        path = dayPath(day, ".zlk", true);
        ok = m_packetLog.start(path, &why);
        break;
    case UnitLog::Data:
        m_dataLog.stop();
        path = dayPath(day, ".csv", true);
        ok = m_dataLog.start(path, DataLogColumns{}, &why);
        break;
    case UnitLog::Events:
        m_eventLog.close();
        // Closing a stream that is not open sets its fail bit, and an earlier write may have left
        // an error; both are dropped before the next open.
        m_eventLog.clear();
        path = dayPath(day, ".jsonl", false);
        m_eventLog.open(path, std::ios::app | std::ios::binary);
        ok = m_eventLog.is_open();
        if (!ok)
            why = "cannot open " + path + " for appending";
        break;
    }
    // Set even when the start failed. Otherwise step() would take each pass for a new day, try
    // again at once and search the directory for old logs every time.
    l.day = day;
    if (!ok) {
        // The empty path tells step() that no file is open, and nextTryMs holds back its next try.
        l.path.clear();
        l.nextTryMs = m_clock.nowMs() + kLogRetryMs;
        logFailed(log, why);
        return;
    }
    l.path = path;
    if (l.failing)
        logRecovered(log, 0);
}

void MonitoredUnit::stopLogs()
{
    m_packetLog.stop();
    m_dataLog.stop();
    m_eventLog.close();
    for (Log& l : m_logs) {
        l.path.clear();
        // A value no real day has, so the logs count as belonging to another day if the unit runs
        // again.
        l.day = INT64_MIN;
    }
}

void MonitoredUnit::removeOldLogs(int64_t today)
{
    std::error_code ec;
    // The error_code forms do not throw: a missing directory just ends the loop. A failed removal
    // is kept in its own variable, so it does not stop the walk over the remaining files.
    for (fs::directory_iterator it(m_dir, ec), end; !ec && it != end; it.increment(ec)) {
        int64_t day = 0;
        const std::string file = it->path().filename().string();
        const std::string ext = it->path().extension().string();
        // The date in the name decides, not the file's time stamp. With 30 days kept and today as
        // day 100, day 70 and earlier go, and days 71 to 100 stay, today included. Files with
        // other names or extensions are left alone.
        if ((ext == ".zlk" || ext == ".csv" || ext == ".jsonl") && DayOfFileName(file, m_config.name, day) &&
            day <= today - m_retentionDays) {
            std::error_code rm;
            fs::remove(it->path(), rm);
        }
    }
}

void MonitoredUnit::logFailed(UnitLog log, const std::string& why)
{
    Log& l = m_logs[int(log)];
    // One message for each run of failures, however many writes fail in it. `failures` therefore
    // counts runs, and logRecovered() ends a run by clearing the flag.
    if (l.failing)
        return;
    l.failing = true;
    ++l.failures;
    m_lastError = std::string("cannot write the ") + UnitLogName(log) + " log: " + why;
    m_lastErrorMs = wallMs();
    say(m_lastError);
    // The failure of another log is noted in the event log too. A failure of the event log itself
    // is not, as that write would meet the same trouble.
    if (log != UnitLog::Events && m_eventLog.is_open()) {
        QJsonObject o{{"time", QString::fromStdString(TimeText(wallMs()))},
                      {"unit", QString::fromStdString(m_config.name)},
                      {"what", "Log"},
                      {"log", UnitLogName(log)},
                      {"event", QString::fromStdString(m_lastError)}};
        m_eventLog << JsonText(o) << '\n' << std::flush;
    }
}

void MonitoredUnit::logRecovered(UnitLog log, uint64_t lost)
{
    Log& l = m_logs[int(log)];
    l.failing = false;
    const std::string line = Fmt("writing the %s log resumed; %llu %s lost", UnitLogName(log),
                                 static_cast<unsigned long long>(lost),
                                 log == UnitLog::Packets ? "bytes" : log == UnitLog::Data ? "records" : "events");
    say(line);
    if (log != UnitLog::Events && m_eventLog.is_open()) {
        QJsonObject o{{"time", QString::fromStdString(TimeText(wallMs()))},
                      {"unit", QString::fromStdString(m_config.name)},
                      {"what", "Log"},
                      {"log", UnitLogName(log)},
                      {"event", QString::fromStdString(line)}};
        m_eventLog << JsonText(o) << '\n' << std::flush;
    }
}

void MonitoredUnit::writeEvent(const ReceiverEvent& e)
{
    if (!m_config.logs.events)
        return;
    const SupplementalTiming& now = m_link.state().supplemental;
    QJsonValue before, after;
    auto pair = [&](QJsonValue a, QJsonValue b) {
        // Before the first timing report there is nothing to compare with, so "old" is written as
        // null rather than as the zero of an unfilled structure.
        before = m_havePrev ? a : QJsonValue();
        after = b;
    };
    switch (e.kind) {
    case EventKind::ReceiverMode: pair(int(m_prev.receiverMode), int(now.receiverMode)); break;
    case EventKind::DiscMode: pair(int(m_prev.discMode), int(now.discMode)); break;
    case EventKind::Holdover: pair(double(m_prev.holdover), double(now.holdover)); break;
    case EventKind::CriticalAlarm:
        pair(QString::fromStdString(Hex16(m_prev.criticalAlarms)), QString::fromStdString(Hex16(now.criticalAlarms)));
        break;
    case EventKind::MinorAlarm:
        pair(QString::fromStdString(Hex16(m_prev.minorAlarms)), QString::fromStdString(Hex16(now.minorAlarms)));
        break;
    case EventKind::Port:
    // These events have no value that changes, so both "old" and "new" stay null.
    case EventKind::Reset: break;
    }
    QJsonObject o{{"time", QString::fromStdString(TimeText(e.pcMs))},
                  {"unit", QString::fromStdString(m_config.name)},
                  {"what", EventKindName(e.kind)},
                  {"event", QString::fromStdString(e.text)},
                  {"raised", e.raised},
                  {"old", before},
                  {"new", after}};
    if (!m_eventLog.is_open()) {
        // The event is counted as lost, but no callback is passed: startLog() reports a failed
        // open itself.
        m_eventFailures.failed(1, nullptr, [] { return std::string(); });
        return;
    }
    // The flush pushes the line out now, so that the test below sees a full disk at this event and
    // not at some later one.
    m_eventLog << JsonText(o) << '\n' << std::flush;
    if (!m_eventLog.good()) {
        // A stream in an error state ignores further output. Clearing it lets the next event try
        // again, and its success then reports how many were lost.
        m_eventLog.clear();
        m_eventFailures.failed(1, [this](const std::string& why) { logFailed(UnitLog::Events, why); },
                               [] { return std::string("a write failed (disk full?)"); });
    } else {
        m_eventFailures.succeeded([this](uint64_t lost) { logRecovered(UnitLog::Events, lost); });
    }
}

void MonitoredUnit::addMetrics(MetricsPage& page) const
{
    LinkMetrics link = m_sharing.linkMetrics();
    link.device = m_config.device;
    AddUnitMetrics(page, m_link.state(), link, m_config.name);
    // Name and device go through MetricsLabelValue() because they are placed between quotes. These
    // labels are shared by the unit's own metrics below.
    const std::string labels =
        "unit=\"" + MetricsLabelValue(m_config.name) + "\",device=\"" + MetricsLabelValue(m_config.device) + "\"";
    page.add("quorlan_unit_reconnects_total", "counter", "Attempts to open the unit's device again.", labels,
             double(m_reconnects));
    for (int i = 0; i < kUnitLogs; ++i) {
        const UnitLog log = UnitLog(i);
        const bool on = log == UnitLog::Packets ? m_config.logs.packets
                        : log == UnitLog::Data  ? m_config.logs.data
                                                : m_config.logs.events;
        // A log that is switched off gets no lines at all, so it cannot be mistaken for one that
        // works.
        if (!on)
            continue;
        const std::string l = labels + ",log=\"" + UnitLogName(log) + "\"";
        page.add("quorlan_log_write_failing", "gauge", "1 while a log of the unit cannot be written.", l,
                 m_logs[i].failing);
        page.add("quorlan_log_write_failures_total", "counter", "Runs of failed writes of a log of the unit.", l,
                 double(m_logs[i].failures));
    }
    // Picks the rows whose `m` is one of kLiveTaus. A deviation that is not finite is left out
    // instead of being shown as a number.
    const StabilityResult r = m_stability.result();
    for (const StabilityRow& row : r.rows)
        for (const int64_t tau : kLiveTaus)
            if (row.m == tau && std::isfinite(row[Deviation::Oadev].value))
                page.add("quorlan_allan_deviation", "gauge",
                         "Overlapping Allan deviation of the PPS offset over the latest samples.",
                         labels + ",tau=\"" + std::to_string(tau) + "\"", row[Deviation::Oadev].value);
}

QJsonObject MonitoredUnit::json() const
{
    const ReceiverState& st = m_link.state();
    const LinkMetrics link = m_sharing.linkMetrics();
    QJsonObject o;
    o["name"] = QString::fromStdString(m_config.name);
    o["title"] = m_config.title.empty() ? QJsonValue() : QJsonValue(QString::fromStdString(m_config.title));
    o["device"] = QString::fromStdString(m_config.device);
    // The first condition that holds wins, so a unit between attempts is "waiting" whatever the
    // link still says. "silent" is what remains: no link, no retry planned and no connection being
    // made.
    const char* state = !m_running ? "stopped"
                        : m_waiting ? "waiting"
                        : link.linkUp ? "up"
                        : m_transport->isOpening() ? "connecting"
                                                   : "silent";
    o["state"] = state;
    o["linkUp"] = link.linkUp;
    o["portOpen"] = link.portOpen;
    o["reconnects"] = double(m_reconnects);
    o["retryInMs"] = double(retryInMs());
    o["lastError"] = m_lastError.empty() ? QJsonValue() : QJsonValue(QString::fromStdString(m_lastError));
    // Null along with lastError, as the stored time means nothing before the first error. The
    // shown error is the latest one and stays after the trouble has passed.
    o["lastErrorTime"] = m_lastError.empty() ? QJsonValue() : QJsonValue(QString::fromStdString(TimeText(m_lastErrorMs)));
    o["packets"] = double(link.packetsReceived);
    o["packetsDropped"] = double(link.packetsDropped);
    AddReceiverJson(o, st, link, health());
    const Glance& g = m_events.glance();
    // Indexed by the numeric value of the level, so the order of these names must follow the
    // enumeration.
    static const char* const kLevels[] = {"none", "good", "warning", "critical"};
    o["glance"] = QJsonObject{{"level", kLevels[int(g.level)]}, {"text", QString::fromStdString(g.text)}};
    QJsonObject logs;
    for (int i = 0; i < kUnitLogs; ++i)
        logs[UnitLogName(UnitLog(i))] = QJsonObject{{"path", QString::fromStdString(m_logs[i].path)},
                                                    {"failing", m_logs[i].failing},
                                                    {"failures", double(m_logs[i].failures)}};
    o["logs"] = logs;
    o["allanDeviation"] = AllanDeviationJson(m_stability.result(), {std::begin(kLiveTaus), std::end(kLiveTaus)});
    o["share"] = QString::fromStdString(m_config.share);
    o["shareClients"] = double(link.shareClients);
    o["timeService"] = QString::fromStdString(m_config.timeService);
    return o;
}

AlertVerdict MonitoredUnit::health() const
{
    const LinkMetrics link = m_sharing.linkMetrics();
    // Tells a unit that has never been heard from one that has gone quiet. A single timing report
    // or received packet is enough.
    const bool everUp = m_link.state().supplementalCount > 0 || link.packetsReceived > 0;
    return EvaluateAlerts(m_thresholds, AlertInputsOf(m_link.state(), link.linkUp, everUp));
}
