// Serves the metrics page over HTTP (GET /metrics) for scraping. It only
// reads: every request renders the page from the source at that moment.
// One request per connection, answered and closed. The server holds at most
// a set number of connections (at the cap a new one evicts the oldest that
// has not sent a whole request, so a scrape still gets in), refuses request
// heads over 8 KiB, closes a connection that sends nothing whole within the
// idle time, answers malformed requests with 400 and accepts nothing when
// the process is close to its descriptor limit, so that the receiver port
// can always be reopened. A few connections may instead hold an event
// stream (text/event-stream) that the owner writes to; a stream whose
// reader falls behind is closed.
#pragma once
#include <QObject>
#include <QTcpServer>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "share/ListenAddress.h"

class MetricsSource;
class QTcpSocket;
class QTimer;

struct MetricsServerCounters {
    uint64_t accepted = 0;
    uint64_t evicted = 0;     // incomplete requests closed for a newer connection
    uint64_t timedOut = 0;    // closed after the idle time
    uint64_t refused = 0;     // closed at once: no room, or too few descriptors left
    uint64_t badRequests = 0; // answered 400 or 431
    uint64_t streamsDropped = 0; // streams closed for a reader that fell behind
};

class MetricsServer : public QObject {
    Q_OBJECT
public:
    static constexpr int kDefaultMaxConnections = 16;
    static constexpr int kDefaultIdleTimeoutMs = 5000;
    // Descriptors kept free below the process's limit.
    static constexpr int kDescriptorReserve = 64;
    // Event streams held at once, and at most half the connections; one
    // more is answered 503.
    static constexpr int kDefaultMaxStreams = 8;
    // A stream with this much unsent is closed: its reader does not keep up.
    static constexpr qint64 kStreamBacklogBytes = 1 << 20;
    // A stream whose unsent bytes have not drained for this long is closed.
    static constexpr int kStreamStallMs = 30000;

    explicit MetricsServer(const MetricsSource& source, QObject* parent = nullptr);
    // A page made by `render` (the headless monitor's page of every unit).
    explicit MetricsServer(std::function<std::string()> render, QObject* parent = nullptr);
    ~MetricsServer() override;

    // A further page beside /metrics, served on GET of its path. Its
    // function answers the status, type and body.
    struct Page {
        int status = 200;
        std::string contentType;
        std::string body;
        std::string headers{};   // further header lines, each ending in CRLF
    };
    using PageFunction = std::function<Page(const std::string& path)>;
    // `prefix` true: every path under `path` ("/api/units/NAME") too.
    void addPage(const std::string& path, PageFunction page, bool prefix = false);
    // A page that reads the target's query too (the text after '?', raw).
    using QueryPageFunction = std::function<Page(const std::string& path, const std::string& query)>;
    void addQueryPage(const std::string& path, QueryPageFunction page, bool prefix = false);

    // An event stream on GET of `path`: `open` answers the events sent
    // first, or nothing for 404. The connection then stays open for
    // sendToStreams.
    using StreamOpen = std::function<std::optional<std::string>(const std::string& path)>;
    void addStream(const std::string& path, StreamOpen open, bool prefix = false);
    int streamCount() const;
    // The paths the open streams were asked for, each once.
    std::vector<std::string> streamPaths() const;
    // Appends `events` to every open stream of `path`.
    void sendToStreams(const std::string& path, const std::string& events);
    void setMaxStreams(int n) { m_maxStreams = n < 1 ? 1 : n; }

    // Listens (stopping first); false with the reason.
    bool start(const ListenAddress& where, std::string* error = nullptr);
    void stop();
    bool listening() const { return m_listening; }
    ListenAddress address() const { return m_where; }
    uint64_t scrapes() const { return m_scrapes; }

    // At least 1; takes effect for the next connection.
    void setMaxConnections(int n) { m_maxConnections = n < 1 ? 1 : n; }
    int maxConnections() const { return m_maxConnections; }
    void setIdleTimeoutMs(int ms) { m_idleTimeoutMs = ms < 1 ? 1 : ms; }
    int connectionCount() const { return int(m_conns.size()); }
    const MetricsServerCounters& counters() const { return m_counters; }

private:
    struct Conn;
    void acceptConnections();
    void readFrom(Conn* c);
    void answer(Conn* c, int status, const char* reason, const char* contentType, const std::string& body,
                bool head = false, const std::string& headers = std::string());
    void remove(Conn* c);
    void expire();
    bool descriptorsLow(qintptr fd) const;

    std::function<std::string()> m_render;
    struct Extra {
        std::string path;
        QueryPageFunction page;
        StreamOpen stream;   // set for an event stream
        bool prefix;
    };
    std::vector<Extra> m_pages;
    const Extra* pageOf(const std::string& path) const;
    int m_maxStreams = kDefaultMaxStreams;
    QTcpServer m_server;
    QTimer* m_sweep = nullptr;
    std::vector<std::unique_ptr<Conn>> m_conns;   // oldest first
    ListenAddress m_where;
    bool m_listening = false;
    uint64_t m_scrapes = 0;
    int m_maxConnections = kDefaultMaxConnections;
    int m_idleTimeoutMs = kDefaultIdleTimeoutMs;
    MetricsServerCounters m_counters;
};
