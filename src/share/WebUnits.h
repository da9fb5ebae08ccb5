// The data of the web page, the same for the headless monitor's many units
// and the desktop monitor's one: each unit's state as /api/units has it,
// its event stream (/api/stream for every unit, /api/stream/NAME for one,
// an event per unit a second), its history (/api/history/NAME) and its
// recent events (/api/events/NAME), all on one metrics server beside the
// page's files. Plain QtCore and QtNetwork.
#pragma once
#include <QObject>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

struct AlertVerdict;
class MetricsServer;
class MetricsSource;
class PlotHistory;
class QJsonObject;
class QTimer;
class ReceiverEvents;
struct LinkMetrics;
struct ReceiverState;
struct StabilityResult;

// What the page shows of one unit.
class WebUnit {
public:
    virtual ~WebUnit() = default;
    virtual const std::string& name() const = 0;
    // The unit's fields of /api/units.
    virtual QJsonObject json() const = 0;
    virtual const PlotHistory& history() const = 0;
    virtual const ReceiverEvents& events() const = 0;
};

// The receiver's part of a unit's fields: the last report (modes with their
// texts, offsets, holdover, satellites used), the alarms by bit and by name,
// and the health light of the alert thresholds.
void AddReceiverJson(QJsonObject& o, const ReceiverState& state, const LinkMetrics& link, const AlertVerdict& health);
// The last `seconds` of a history up to its newest sample (or `nowMs` when
// empty): per quantity at most two points (least, most) per column, as
// seconds after "fromMs" and value pairs.
QJsonObject HistoryJson(const std::string& name, const PlotHistory& history, int64_t seconds, int buckets,
                        int64_t nowMs);
// The overlapping Allan deviation of a result by averaging time in whole
// seconds ("10": value, null while it has none): the rows of `taus`
// (factors), or every row when `taus` is empty.
QJsonObject AllanDeviationJson(const StabilityResult& result, const std::vector<int64_t>& taus = {});
// The latest `count` events, newest first.
QJsonObject EventsJson(const std::string& name, const ReceiverEvents& events, size_t count);

// The desktop monitor's one unit: its link's state and figures, the live
// plots' history and Allan deviation, its events and the main window's
// health light.
class LinkWebUnit : public WebUnit {
public:
    // `stability`: the live statistics of the PPS offset (the plots window's).
    LinkWebUnit(std::string name, const MetricsSource& source, const PlotHistory& history,
                const ReceiverEvents& events, std::function<AlertVerdict()> health,
                std::function<StabilityResult()> stability = {});
    const std::string& name() const override { return m_name; }
    QJsonObject json() const override;
    const PlotHistory& history() const override { return m_history; }
    const ReceiverEvents& events() const override { return m_events; }

private:
    std::string m_name;
    const MetricsSource& m_source;
    const PlotHistory& m_history;
    const ReceiverEvents& m_events;
    std::function<AlertVerdict()> m_health;
    std::function<StabilityResult()> m_stability;
};

class WebUnits : public QObject {
    Q_OBJECT
public:
    static constexpr int kPublishMs = 1000;
    static constexpr int64_t kMaxSeconds = 86400;
    static constexpr size_t kEvents = 50;

    // `units` lists the units now, in the order of their cards; `nowMs` is
    // the PC's clock. Adds the page and its data to `server`.
    WebUnits(MetricsServer& server, std::function<std::vector<const WebUnit*>()> units,
             std::function<int64_t()> nowMs, QObject* parent = nullptr);

    // The publish timer runs while started.
    void start();
    void stop();
    // Sends each open stream an event per unit of its path; nothing is made
    // while no stream is open.
    void publish();
    // The events a stream of `path` gets first; nothing for no such unit.
    std::optional<std::string> streamEvents(const std::string& path) const;

private:
    const WebUnit* find(const std::string& name) const;

    MetricsServer& m_server;
    std::function<std::vector<const WebUnit*>()> m_units;
    std::function<int64_t()> m_now;
    QTimer* m_timer = nullptr;
};
