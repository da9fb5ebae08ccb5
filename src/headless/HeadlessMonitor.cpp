/*
 * Keeps a map of units by name and serves their state over HTTP while one timer drives them.
 * start() opens the server first, then makes and starts the units, then lets the timer run step(),
 * which passes each tick on to the units. The page callbacks registered in the constructor read
 * m_units at request time, so a unit that apply() adds or erases shows up or vanishes without
 * registering again. Because m_units is a std::map, the pages list units in name order.
 */
#include "headless/HeadlessMonitor.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <cstdio>

#include "share/ListenAddress.h"
#include "share/MetricsPage.h"
#include "platform/SystemClock.h"


HeadlessMonitor::HeadlessMonitor(QObject* parent)
    : QObject(parent),
      m_server([this] { return metricsPage(); }),
      m_web(
          m_server,
          [this] {
              // Built anew on each call, so the pointers reflect the map as it is now. They are
              // borrowed: m_units owns the units, and apply() or stop() destroys them.
              std::vector<const WebUnit*> units;
              units.reserve(m_units.size());
              for (const auto& [name, unit] : m_units)
                  units.push_back(unit.get());
              return units;
          },
          [] { return HostSystemClock().nowUnixMs(); })
{
    report = [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); };
    m_server.addPage("/healthz", [this](const std::string&) {
        return MetricsServer::Page{200, "text/plain; charset=utf-8",
                                   "ok: " + std::to_string(unitsUp()) + " of " + std::to_string(m_units.size()) +
                                       " units up\n"};
    });
    m_server.addPage(
        "/api/units",
        [this](const std::string& path) {
            const std::string base = "/api/units";
            if (path == base)
                return MetricsServer::Page{200, "application/json", unitsJson()};
            // Skips the base and the slash after it: "/api/units/gps1" gives "gps1". A path longer
            // than the base by one character gives an empty name, which finds no unit and ends in
            // the 404.
            const std::string name = path.substr(base.size() + 1);
            auto it = m_units.find(name);
            if (it == m_units.end())
                return MetricsServer::Page{404, "application/json", "{\"error\":\"no such unit\"}"};
            return MetricsServer::Page{200, "application/json",
                                       QJsonDocument(it->second->json()).toJson(QJsonDocument::Compact).toStdString()};
        },
        true);
    m_timer = new QTimer(this);
    m_timer->setInterval(kStepMs);
    connect(m_timer, &QTimer::timeout, this, [this] { step(); });
}

HeadlessMonitor::~HeadlessMonitor()
{
    stop();
}

bool HeadlessMonitor::start(const MonitorConfig& config, std::string* error)
{
    ListenAddress where;
    std::string why;
    // Either failure leaves its reason in `why`. m_config is assigned only after both steps
    // succeed, so a failed start leaves the earlier configuration in place.
    if (!ParseListenAddress(config.metrics, where, why) || !m_server.start(where, &why)) {
        if (error)
            *error = "metrics " + config.metrics + ": " + why;
        return false;
    }
    m_config = config;
    readThresholds();
    for (const UnitConfig& u : config.units)
        startUnit(u);
    m_timer->start();
    m_web.start();
    return true;
}

void HeadlessMonitor::startUnit(const UnitConfig& u)
{
    auto unit = makeUnit ? makeUnit(u, m_config.logDir, m_config.retentionDays)
                         : std::make_unique<MonitoredUnit>(u, m_config.logDir, m_config.retentionDays);
    // The callback looks up the monitor's `report` when a line arrives, so replacing it later also
    // takes effect for running units. It is set before start(), which can already report a share
    // port or log that does not open.
    unit->report = [this](const std::string& name, const std::string& line) {
        if (report)
            report(name + ": " + line);
    };
    unit->setThresholds(m_thresholds);
    unit->start();
    m_units[u.name] = std::move(unit);
}

std::string HeadlessMonitor::apply(const MonitorConfig& config)
{
    std::string done;
    // A unit receives its log directory and retention at construction, so a change of either one
    // means building all units again.
    const bool placesChanged = config.logDir != m_config.logDir || config.retentionDays != m_config.retentionDays;
    for (auto it = m_units.begin(); it != m_units.end();) {
        const UnitConfig* next = nullptr;
        for (const UnitConfig& u : config.units)
            if (u.name == it->first)
                next = &u;
        if (!next || !next->sameAs(it->second->config()) || placesChanged) {
            done += std::string(next ? "restarted " : "stopped ") + it->first + "\n";
            // Erasing before the start loop below matters: the old unit has closed its device,
            // share port and logs before a replacement opens the same ones.
            it = m_units.erase(it);   // stops it, its logs complete
        } else {
            it->second->setTitle(next->title);   // a heading only: the unit runs on
            ++it;
        }
    }
    const std::string oldMetrics = m_config.metrics;
    m_config = config;
    // The alerts file is read again: its thresholds may have changed.
    readThresholds();
    for (auto& [name, unit] : m_units)
        unit->setThresholds(m_thresholds);
    for (const UnitConfig& u : config.units)
        if (!m_units.count(u.name)) {
            startUnit(u);
            // A restarted unit was already noted when it was erased. The leading word and the
            // newline make the match exact, so "restarted gps10" does not hide a start of "gps1".
            if (done.find("restarted " + u.name + "\n") == std::string::npos)
                done += "started " + u.name + "\n";
        }
    if (config.metrics != oldMetrics) {
        ListenAddress where;
        std::string why;
        if (!ParseListenAddress(config.metrics, where, why) || !m_server.start(where, &why))
            done += "metrics " + config.metrics + ": " + why + "\n";
        else
            done += "metrics on " + FormatListenAddress(m_server.address()) + "\n";
    }
    return done;
}

void HeadlessMonitor::readThresholds()
{
    m_thresholds = m_config.alerts.empty() ? AlertThresholds() : ReadAlertThresholds(m_config.alerts);
}

void HeadlessMonitor::stop()
{
    // The timer goes first so that no further step() is due while the units are destroyed.
    // Clearing the map runs each unit's destructor, which stops it.
    m_timer->stop();
    m_web.stop();
    m_units.clear();
    m_server.stop();
}

void HeadlessMonitor::step()
{
    for (auto& [name, unit] : m_units)
        unit->step();
}

size_t HeadlessMonitor::unitsUp() const
{
    size_t n = 0;
    for (const auto& [name, unit] : m_units)
        n += unit->linkUp() ? 1 : 0;
    return n;
}

MonitoredUnit* HeadlessMonitor::unit(const std::string& name)
{
    auto it = m_units.find(name);
    return it == m_units.end() ? nullptr : it->second.get();
}

std::string HeadlessMonitor::metricsPage() const
{
    MetricsPage page;
    page.add("quorlan_units", "gauge", "Units the headless monitor watches.", "", double(m_units.size()));
    page.add("quorlan_units_up", "gauge", "Units whose link is up.", "", double(unitsUp()));
    for (const auto& [name, unit] : m_units)
        unit->addMetrics(page);
    return page.text();
}

std::string HeadlessMonitor::unitsJson() const
{
    QJsonArray units;
    for (const auto& [name, unit] : m_units)
        units.append(unit->json());
    return QJsonDocument(QJsonObject{{"units", units}}).toJson(QJsonDocument::Compact).toStdString();
}
