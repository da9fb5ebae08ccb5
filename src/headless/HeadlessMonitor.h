// The headless monitor: the units of its configuration, each a
// MonitoredUnit, stepped from one loop timer; the HTTP server with the
// metrics page of every unit, /healthz, /api/units, the web page of the
// units with its event stream (/api/stream), each unit's history
// (/api/history/NAME) and events (/api/events/NAME). A new configuration
// (SIGHUP) starts the units it adds, stops the ones it removes and leaves
// the unchanged ones alone; one it refuses changes nothing. QtCore and
// QtNetwork only.
#pragma once
#include <QObject>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "headless/MonitorConfig.h"
#include "headless/MonitoredUnit.h"
#include "share/MetricsServer.h"
#include "share/WebUnits.h"

class QTimer;

class HeadlessMonitor : public QObject {
    Q_OBJECT
public:
    // The loop's interval: a tenth of the link's 100 ms tick.
    static constexpr int kStepMs = 10;

    explicit HeadlessMonitor(QObject* parent = nullptr);
    ~HeadlessMonitor() override;

    // Starts the HTTP server and every unit; false with the reason when the
    // server cannot listen (no unit is started then).
    bool start(const MonitorConfig& config, std::string* error);
    // A new configuration: added units start, removed ones stop, changed
    // ones start again, the others are not touched. Returns what it did.
    std::string apply(const MonitorConfig& config);
    // Every unit stops (its logs complete) and the server closes.
    void stop();

    // One pass of the loop (the timer calls it; tests may too).
    void step();
    // Sends each open event stream its units' state, one event per unit
    // (the publish timer calls it; tests may too). Nothing is made when no
    // stream is open.
    void publish() { m_web.publish(); }

    size_t unitCount() const { return m_units.size(); }
    size_t unitsUp() const;
    MonitoredUnit* unit(const std::string& name);
    MetricsServer& server() { return m_server; }
    const MonitorConfig& config() const { return m_config; }

    std::string metricsPage() const;
    std::string unitsJson() const;
    // The events an event stream of `path` gets now; nothing for no such unit.
    std::optional<std::string> streamEvents(const std::string& path) const { return m_web.streamEvents(path); }

    // Lines for the journal (standard error by default).
    std::function<void(const std::string& line)> report;
    // Makes a unit of the configuration; by default one on its device with
    // the program's clocks (benchmarks give theirs).
    std::function<std::unique_ptr<MonitoredUnit>(const UnitConfig& unit, const std::string& logDir, int retentionDays)>
        makeUnit;

private:
    void startUnit(const UnitConfig& u);
    // The thresholds of the configuration's alerts file (the defaults without one).
    void readThresholds();

    MonitorConfig m_config;
    AlertThresholds m_thresholds;
    std::map<std::string, std::unique_ptr<MonitoredUnit>> m_units;
    MetricsServer m_server;
    QTimer* m_timer = nullptr;
    WebUnits m_web;
};
