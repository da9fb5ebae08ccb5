// A server of the JSON protocol that position clients of a GPS daemon
// speak, fed by the link's routes: VERSION on connect, the answers to
// ?VERSION, ?DEVICES, ?WATCH and ?POLL, and for watchers one TPV per
// second, a SKY whenever the satellites tracked or used change, and with
// "pps":true a TOFF per second (the time service's samples). Read-only:
// nothing a client sends reaches the receiver. A client that does not read
// is dropped once its queue passes the limit; nobody waits for it.
#pragma once
#include <QObject>
#include <QTcpServer>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "share/ListenAddress.h"
#include "timeservice/GpsJson.h"
#include "zelk/Subscription.h"
#include "zelk/reports/ReceiverState.h"

class ZelkLink;
class TimeSampleSource;
struct TrackingStatusReport;

struct GpsJsonCounters {
    uint64_t clientsAccepted = 0;
    uint64_t clientsRefused = 0;     // beyond the cap
    uint64_t clientsDropped = 0;     // queue past the limit, or an overlong request
    uint64_t requests = 0;
    uint64_t errors = 0;             // ERROR objects sent
    uint64_t reports = 0;            // TPV, SKY and TOFF lines sent
};

class GpsJsonServer : public QObject {
    Q_OBJECT
public:
    static constexpr int kDefaultMaxClients = 64;
    static constexpr int64_t kQueueLimit = 64 * 1024;
    // Seconds between the server's own requests of the satellites'
    // directions, while somebody watches and the tracking window does not ask.
    static constexpr int kDirectionsEverySeconds = 10;

    GpsJsonServer(ZelkLink& link, TimeSampleSource& samples, QObject* parent = nullptr);
    ~GpsJsonServer() override;

    bool start(const ListenAddress& where, std::string* error = nullptr);
    void stop();
    bool listening() const { return m_server.isListening(); }
    ListenAddress address() const { return m_where; }

    void setMaxClients(int n) { m_maxClients = n < 1 ? 1 : n; }
    int maxClients() const { return m_maxClients; }
    int clientCount() const { return int(m_clients.size()); }
    int watcherCount() const;
    const GpsJsonCounters& counters() const { return m_counters; }

    // What the reports say now (tests and POLL read them).
    const GpsJsonFix& fix() const { return m_fix; }
    const GpsJsonSky& sky() const
    {
        refreshSky();
        return m_sky;
    }

    // The per-second work of one report, for the benchmark: the TPV of the
    // current fix to every watcher.
    void sendSecond();

signals:
    void clientsChanged();

private:
    struct Client;
    void acceptClients();
    void readFrom(Client* c);
    void answer(Client* c, const GpsJsonRequest& r);
    void send(Client* c, const std::string& line);
    void broadcast(const std::string& line, bool ppsOnly);
    void remove(Client* c);
    void flushRemovals();
    void onSupplemental(const SupplementalTiming& s);
    void onSatellites();
    // Builds the sky from the receiver state when a report changed it since
    // (without clients nobody reads it, so it waits to be asked for).
    void refreshSky() const;
    void onTracking(const TrackingStatusReport& t);
    std::string device() const;

    ZelkLink& m_link;
    QTcpServer m_server;
    std::vector<std::unique_ptr<Client>> m_clients;
    std::vector<Client*> m_removals;
    ListenAddress m_where;
    int m_maxClients = kDefaultMaxClients;
    GpsJsonCounters m_counters;
    std::vector<Subscription> m_subs;
    GpsJsonFix m_fix;
    bool m_haveFix = false;
    mutable GpsJsonSky m_sky;
    mutable std::string m_skyKey;    // what the last SKY built showed
    mutable std::string m_skyNowKey; // what the sky built last shows
    mutable bool m_skyStale = false; // a report came since the sky was built
    struct Direction {
        double el = 0, az = 0;
    };
    std::map<int, Direction> m_directions;   // by PRN, from the tracking status reports
    int m_secondsToDirections = 0;
    int64_t m_activatedSec = 0;
};
