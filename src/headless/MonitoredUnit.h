// One receiver watched by the headless monitor: its own port session and
// link on the device of its configuration, reconnected on its own with a
// growing back-off, its packet log, data log and alarm/mode change log
// started anew at UTC midnight and kept for the configured days, its share
// server, its live Allan deviation and its samples of the metrics page.
// A unit never touches another's state. QtCore and QtNetwork only.
#pragma once
#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "headless/MonitorConfig.h"
#include "logging/Alerts.h"
#include "logging/DataLog.h"
#include "logging/PacketLog.h"
#include "logging/PlotHistory.h"
#include "logging/ReceiverEvents.h"
#include "logging/WriteFailures.h"
#include "platform/Clock.h"
#include "platform/SystemClock.h"
#include "platform/TransportFactory.h"
#include "share/LinkSharing.h"
#include "share/WebUnits.h"
#include "stability/PlotStability.h"
#include "zelk/ZelkLink.h"

class MetricsPage;
class QJsonObject;

enum class UnitLog : uint8_t { Packets, Data, Events };
constexpr int kUnitLogs = 3;
const char* UnitLogName(UnitLog log);   // "packets", "data", "events"

// Averaging times of the live deviation on the metrics page, s.
constexpr int64_t kLiveTaus[] = {1, 10, 100, 1000};

class MonitoredUnit : public WebUnit {
public:
    static constexpr int64_t kFirstRetryMs = 1000;
    static constexpr int64_t kLastRetryMs = 60000;
    // Logs that could not be started are tried again this often.
    static constexpr int64_t kLogRetryMs = 10000;
    // Seconds of samples the live deviation keeps (1000 s needs 2001).
    static constexpr int64_t kStabilityWindow = 4096;

    // `logDir`: the folder of the monitor's logs; the unit's are in its
    // subfolder of its own name. The clocks are the program's unless given.
    MonitoredUnit(const UnitConfig& config, std::string logDir, int retentionDays, const Clock& clock = ProgramClock(),
                  const SystemClock* wall = nullptr, std::unique_ptr<SerialTransport> transport = nullptr);
    ~MonitoredUnit() override;
    MonitoredUnit(const MonitoredUnit&) = delete;
    MonitoredUnit& operator=(const MonitoredUnit&) = delete;

    // Opens the device (or schedules the retry) and starts the logs and the
    // share server. A share server that cannot start is said in lastError.
    void start();
    // Closes the port and every log, complete on disk.
    void stop();
    // What the monitor's loop calls every few ms: the link's tick, the
    // reconnection when due, the day's rotation.
    void step();

    const UnitConfig& config() const { return m_config; }
    void setTitle(const std::string& title) { m_config.title = title; }
    const std::string& name() const override { return m_config.name; }
    ZelkLink& link() { return m_link; }
    const ZelkLink& link() const { return m_link; }
    bool linkUp() const;
    const std::string& lastError() const { return m_lastError; }
    uint64_t reconnects() const { return m_reconnects; }
    int64_t retryInMs() const;
    std::string logPath(UnitLog log) const { return m_logs[int(log)].path; }
    bool logFailing(UnitLog log) const { return m_logs[int(log)].failing; }
    uint64_t logFailures(UnitLog log) const { return m_logs[int(log)].failures; }
    StabilityResult stability() const { return m_stability.result(); }
    const ReceiverEvents& events() const override { return m_events; }

    // Its samples, labelled unit and device.
    void addMetrics(MetricsPage& page) const;
    // Its state for /api/units.
    QJsonObject json() const override;
    // The health light: the desktop monitor's alert thresholds on its state.
    AlertVerdict health() const;
    void setThresholds(const AlertThresholds& t) { m_thresholds = t; }

    // A second of PPS offset, frequency offset, DAC voltage and temperature
    // per report, the last day of them (timed by the PC's clock).
    static constexpr size_t kHistorySeconds = 86400;
    const PlotHistory& history() const override { return m_history; }

    // Told of what a unit says to the operator (the journal): errors and recoveries.
    std::function<void(const std::string& unit, const std::string& line)> report;

private:
    struct Log {
        std::string path;
        int64_t day = INT64_MIN;         // UTC day (since 1970) of the file
        bool failing = false;
        uint64_t failures = 0;           // runs of failures
        int64_t nextTryMs = 0;           // a log that could not start
    };
    void open();
    void scheduleRetry(const std::string& why);
    void opened();
    void startLogs(int64_t day);
    void startLog(UnitLog log, int64_t day);
    void stopLogs();
    void removeOldLogs(int64_t today);
    std::string dayPath(int64_t day, const char* extension, bool fresh) const;
    void logFailed(UnitLog log, const std::string& why);
    void logRecovered(UnitLog log, uint64_t lost);
    void writeEvent(const ReceiverEvent& e);
    void say(const std::string& line);
    int64_t wallMs() const { return m_wall->nowUnixMs(); }

    UnitConfig m_config;
    std::string m_dir;
    int m_retentionDays;
    const Clock& m_clock;
    HostSystemClock m_hostWall;
    const SystemClock* m_wall;
    std::unique_ptr<SerialTransport> m_transport;
    ZelkLink m_link;
    LinkSharing m_sharing;
    ReceiverEvents m_events;
    PlotLiveStability m_stability;
    PlotHistory m_history{kHistorySeconds, 1, PlotHistory::Storage::Grown};
    AlertThresholds m_thresholds;
    PacketLogWriter m_packetLog;
    DataLogWriter m_dataLog;
    std::ofstream m_eventLog;
    WriteFailures m_eventFailures;
    Log m_logs[kUnitLogs];
    SupplementalTiming m_prev;      // the report before the one being told
    bool m_havePrev = false;

    bool m_running = false;
    bool m_waiting = false;         // for the next attempt to open
    int64_t m_retryAtMs = 0;
    int64_t m_backoffMs = kFirstRetryMs;
    uint64_t m_reconnects = 0;
    uint64_t m_bytesAtOpen = 0;
    std::string m_lastError;
    int64_t m_lastErrorMs = 0;
    int m_eventListener = 0;
    Subscription m_eventsSub, m_stateSub, m_lostSub, m_packetSub, m_recordSub;
};
