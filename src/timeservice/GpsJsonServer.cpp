#include "timeservice/GpsJsonServer.h"

#include "share/TcpListen.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <algorithm>

#include "logging/ReceiverTime.h"
#include "platform/SystemClock.h"
#include "timeservice/TimeSample.h"
#include "zelk/Commands.h"
#include "zelk/RouteTable.h"
#include "zelk/ZelkLink.h"
#include "zelk/reports/TrackingStatus.h"

namespace {
// The system's send buffer per client is kept small, so the queue limit and
// not the kernel decides when a client has fallen behind.
constexpr int kSocketSendBuffer = 32 * 1024;
constexpr char kRelease[] = "1.53";
} // namespace

struct GpsJsonServer::Client {
    QTcpSocket* socket = nullptr;    // owned; deleted later when removed
    GpsJsonRequestReader reader;
    GpsJsonWatch watch;
    bool gone = false;
};

GpsJsonServer::GpsJsonServer(ZelkLink& link, TimeSampleSource& samples, QObject* parent)
    : QObject(parent), m_link(link)
{
    connect(&m_server, &QTcpServer::newConnection, this, [this] { acceptClients(); });
    RouteBus& routes = link.routes();
    m_subs.push_back(routes.subscribe<SupplementalTiming>(ZelkRoute::SupplementalTiming,
        [this](const SupplementalTiming& s) { onSupplemental(s); }));
    m_subs.push_back(routes.subscribe<SignalLevels>(ZelkRoute::SignalLevels, [this](const SignalLevels&) { onSatellites(); }));
    m_subs.push_back(routes.subscribe<SatelliteSelection>(ZelkRoute::SatSelection,
        [this](const SatelliteSelection&) { onSatellites(); }));
    m_subs.push_back(routes.subscribe<CheckedReport<TrackingStatusReport>>(ZelkRoute::TrackingStatus,
        [this](const CheckedReport<TrackingStatusReport>& r) {
            if (r.status == DecodeStatus::Ok)
                onTracking(r.value);
        }));
    m_subs.push_back(samples.sample.connect([this](const TimeSample& s) {
        if (!m_clients.empty())
            broadcast(GpsJsonToff(device(), s), true);
    }));
    // The directions of the satellites come with the tracking status
    // reports, which the tracking window asks for while it is shown; for
    // watchers the server asks now and then itself.
    m_subs.push_back(link.events.requestSetRan.connect([this] {
        const DispatchOptions& o = m_link.options();
        if (watcherCount() == 0 || !o.autoPoll || o.trackingVisible || m_link.session().mainLent())
            return;
        if (m_secondsToDirections-- > 0)
            return;
        m_secondsToDirections = kDirectionsEverySeconds - 1;
        SendShortRequest(m_link, ShortRequest::TrackingStatus);
    }));
    m_subs.push_back(link.events.sourceChanged.connect([this] {
        m_haveFix = false;
        m_fix = {};
        m_sky = {};
        m_skyKey.clear();
        m_skyStale = false;
        m_directions.clear();
    }));
}

GpsJsonServer::~GpsJsonServer()
{
    m_subs.clear();
    stop();
}

bool GpsJsonServer::start(const ListenAddress& where, std::string* error)
{
    stop();
    if (!ListenOn(m_server, where, m_where, error))
        return false;
    return true;
}

void GpsJsonServer::stop()
{
    m_server.close();
    for (const auto& c : m_clients)
        remove(c.get());
    flushRemovals();
}

int GpsJsonServer::watcherCount() const
{
    return int(std::count_if(m_clients.begin(), m_clients.end(), [](const std::unique_ptr<Client>& c) {
        return !c->gone && c->watch.enable && c->watch.json;
    }));
}

std::string GpsJsonServer::device() const
{
    return m_link.mainPort().deviceName;
}

void GpsJsonServer::acceptClients()
{
    while (QTcpSocket* s = m_server.nextPendingConnection()) {
        if (int(m_clients.size()) >= m_maxClients) {
            // Told why, then closed once the line has gone out.
            ++m_counters.clientsRefused;
            RefuseConnection(s, GpsJsonError("too many clients (at most " + std::to_string(m_maxClients) + ")"));
            continue;
        }
        auto c = std::make_unique<Client>();
        c->socket = s;
        s->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, kSocketSendBuffer);
        s->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        // What a client sends is read only as far as the request limit needs.
        s->setReadBufferSize(4096);
        Client* raw = c.get();
        connect(s, &QTcpSocket::readyRead, this, [this, raw] { readFrom(raw); });
        connect(s, &QTcpSocket::disconnected, this, [this, raw] {
            remove(raw);
            flushRemovals();
        });
        // The sky as the reports left it, before the first client can see it change.
        refreshSky();
        m_clients.push_back(std::move(c));
        ++m_counters.clientsAccepted;
        send(raw, GpsJsonVersion(kRelease));
        emit clientsChanged();
    }
    flushRemovals();
}

void GpsJsonServer::readFrom(Client* c)
{
    if (c->gone)
        return;
    std::vector<GpsJsonRequest> requests;
    while (!c->gone && c->socket->bytesAvailable() > 0) {
        char buffer[1024];
        const qint64 n = c->socket->read(buffer, sizeof buffer);
        if (n <= 0)
            break;
        requests.clear();
        c->reader.feed(buffer, size_t(n), requests);
        for (const GpsJsonRequest& r : requests) {
            if (c->gone)
                break;
            ++m_counters.requests;
            answer(c, r);
        }
        if (c->reader.overlong()) {
            // A line past the limit closes the client, as the protocol says.
            ++m_counters.clientsDropped;
            remove(c);
        }
    }
    flushRemovals();
}

void GpsJsonServer::answer(Client* c, const GpsJsonRequest& r)
{
    auto error = [this, c](const std::string& message) {
        ++m_counters.errors;
        send(c, GpsJsonError(message));
    };
    if (!r.malformed.empty()) {
        error("Unrecognized request '" + r.malformed + "'");
        return;
    }
    const std::string& name = r.name;
    if (name == "VERSION" && r.argument.empty()) {
        send(c, GpsJsonVersion(kRelease));
    } else if (name == "DEVICES" && r.argument.empty()) {
        send(c, GpsJsonDevices(device(), m_link.session().settings(ChannelRole::Main).baudRate, m_activatedSec));
    } else if (name == "WATCH") {
        if (!r.argument.empty()) {
            std::string why;
            if (!ParseGpsJsonWatch(r.argument, c->watch, &why)) {
                error(why);
                return;
            }
            if (c->watch.enable)
                send(c, GpsJsonDevices(device(), m_link.session().settings(ChannelRole::Main).baudRate,
                                       m_activatedSec));
        }
        send(c, GpsJsonWatchReply(c->watch));
        // A new watcher sees the sky at once.
        refreshSky();
        if (c->watch.enable && c->watch.json && !m_sky.satellites.empty())
            send(c, GpsJsonSkyReply(device(), m_sky));
    } else if (name == "POLL" && r.argument.empty()) {
        const int64_t now = MachineClock().nowUnixMs() / 1000;
        refreshSky();
        send(c, GpsJsonPoll(now, device(), m_haveFix ? &m_fix : nullptr, m_sky.satellites.empty() ? nullptr : &m_sky));
    } else {
        error("Unrecognized request '" + name + "'");
    }
}

void GpsJsonServer::send(Client* c, const std::string& line)
{
    if (c->gone)
        return;
    if (c->socket->bytesToWrite() + int64_t(line.size()) > kQueueLimit) {
        ++m_counters.clientsDropped;
        remove(c);
        return;
    }
    c->socket->write(line.data(), qint64(line.size()));
}

void GpsJsonServer::broadcast(const std::string& line, bool ppsOnly)
{
    for (const auto& c : m_clients) {
        if (c->gone || !c->watch.enable || !c->watch.json || (ppsOnly && !c->watch.pps))
            continue;
        ++m_counters.reports;
        send(c.get(), line);
    }
    flushRemovals();
}

void GpsJsonServer::remove(Client* c)
{
    if (c->gone)
        return;
    c->gone = true;
    m_removals.push_back(c);
}

void GpsJsonServer::flushRemovals()
{
    if (m_removals.empty())
        return;
    for (Client* c : m_removals) {
        const auto it = std::find_if(m_clients.begin(), m_clients.end(),
                                     [c](const std::unique_ptr<Client>& p) { return p.get() == c; });
        if (it == m_clients.end())
            continue;
        std::unique_ptr<Client> gone = std::move(*it);
        m_clients.erase(it);
        gone->socket->disconnect(this);
        gone->socket->abort();
        gone->socket->deleteLater();
    }
    m_removals.clear();
    emit clientsChanged();
}

void GpsJsonServer::onSupplemental(const SupplementalTiming& s)
{
    if (m_link.session().mainLent())
        return;
    const ReceiverState& state = m_link.state();
    GpsJsonFix fix;
    int64_t utc = 0;
    fix.timeValid = ReceiverUtcSeconds(state.primary, utc);
    fix.utcSec = utc;
    if (fix.timeValid && m_activatedSec == 0)
        m_activatedSec = utc;
    // Doing fixes: 3D unless the selection says 2D (a timing receiver's
    // clock-only fixes stand on its whole known position).
    const int dimension = state.selection.fixMode & 0x07;
    fix.mode = s.gpsStatus != 0 ? 1 : dimension == 3 ? 2 : 3;
    fix.lat = s.latitude;
    fix.lon = s.longitude;
    fix.altHae = s.altitude;
    GpsJsonErrorsFromDops(fix, state.selection.hdop, state.selection.vdop, state.selection.tdop);
    m_fix = fix;
    m_haveFix = true;
    m_sky.timeValid = fix.timeValid;
    m_sky.utcSec = utc;
    sendSecond();
}

void GpsJsonServer::sendSecond()
{
    if (m_clients.empty())
        return;
    broadcast(GpsJsonTpv(device(), m_fix), false);
}

void GpsJsonServer::onTracking(const TrackingStatusReport& t)
{
    if (t.prn == 0)
        return;
    m_directions[t.prn] = Direction{ElevationDegrees(t), AzimuthDegrees(t)};
    onSatellites();
}

void GpsJsonServer::onSatellites()
{
    // Without clients (as during a replay of weeks, two reports a second)
    // the sky is built only when it is asked for.
    m_skyStale = true;
    if (m_clients.empty())
        return;
    refreshSky();
    // A SKY goes out when what is tracked, used or where changes, not with
    // every level's flicker.
    if (m_skyNowKey == m_skyKey || m_link.session().mainLent())
        return;
    m_skyKey = m_skyNowKey;
    broadcast(GpsJsonSkyReply(device(), m_sky), false);
}

void GpsJsonServer::refreshSky() const
{
    if (!m_skyStale)
        return;
    m_skyStale = false;
    const ReceiverState& state = m_link.state();
    const SignalLevels& levels = state.levels;
    const SatelliteSelection& sel = state.selection;
    GpsJsonSky sky;
    sky.timeValid = m_sky.timeValid;
    sky.utcSec = m_sky.utcSec;
    sky.haveDops = sel.pdop > 0;
    sky.hdop = sel.hdop, sky.vdop = sel.vdop, sky.pdop = sel.pdop, sky.tdop = sel.tdop;
    std::string key;
    for (int i = 0; i < kLevelRows && i < levels.rows; ++i) {
        const int prn = levels.sv[i];
        if (prn <= 0)
            continue;
        GpsJsonSatellite sat;
        sat.prn = prn;
        sat.ss = levels.level[i];
        for (int k = 0; k < sel.count && k < kLevelRows; ++k)
            sat.used = sat.used || sel.sv[k] == prn;
        if (const auto d = m_directions.find(prn); d != m_directions.end()) {
            sat.haveDirection = true;
            sat.el = d->second.el;
            sat.az = d->second.az;
        }
        sky.satellites.push_back(sat);
        key += std::to_string(prn) + (sat.used ? "u" : "-") +
               (sat.haveDirection ? std::to_string(int(sat.el)) + "/" + std::to_string(int(sat.az)) : "") + ",";
    }
    std::sort(sky.satellites.begin(), sky.satellites.end(),
              [](const GpsJsonSatellite& a, const GpsJsonSatellite& b) { return a.prn < b.prn; });
    m_sky = std::move(sky);
    m_skyNowKey = std::move(key);
    // Built while nobody listened: what it shows counts as told, as it
    // did when every report built it.
    if (m_clients.empty())
        m_skyKey = m_skyNowKey;
}
