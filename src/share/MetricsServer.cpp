#include "share/MetricsServer.h"

#include "share/TcpListen.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>

#ifndef _WIN32
#include <sys/resource.h>
#endif

#include "share/HttpRequest.h"
#include "share/MetricsPage.h"

struct MetricsServer::Conn {
    QTcpSocket* socket = nullptr;   // owned; deleted later when removed
    QByteArray head;
    QElapsedTimer since;
    bool answered = false;
    bool stream = false;       // an open event stream of `streamPath`
    std::string streamPath;
};

MetricsServer::MetricsServer(const MetricsSource& source, QObject* parent)
    : MetricsServer([&source] { return RenderMetrics(source.receiverState(), source.linkMetrics()); }, parent)
{
}

void MetricsServer::addPage(const std::string& path, PageFunction page, bool prefix)
{
    m_pages.push_back({path, [page = std::move(page)](const std::string& p, const std::string&) { return page(p); },
                       nullptr, prefix});
}

void MetricsServer::addQueryPage(const std::string& path, QueryPageFunction page, bool prefix)
{
    m_pages.push_back({path, std::move(page), nullptr, prefix});
}

void MetricsServer::addStream(const std::string& path, StreamOpen open, bool prefix)
{
    m_pages.push_back({path, nullptr, std::move(open), prefix});
}

int MetricsServer::streamCount() const
{
    return int(std::count_if(m_conns.begin(), m_conns.end(), [](const std::unique_ptr<Conn>& c) { return c->stream; }));
}

std::vector<std::string> MetricsServer::streamPaths() const
{
    std::vector<std::string> out;
    for (const auto& c : m_conns)
        if (c->stream && std::find(out.begin(), out.end(), c->streamPath) == out.end())
            out.push_back(c->streamPath);
    return out;
}

void MetricsServer::sendToStreams(const std::string& path, const std::string& events)
{
    std::vector<Conn*> behind;
    for (const auto& c : m_conns) {
        if (!c->stream || c->streamPath != path)
            continue;
        if (c->socket->bytesToWrite() > kStreamBacklogBytes) {
            behind.push_back(c.get());
            continue;
        }
        if (c->socket->bytesToWrite() == 0)
            c->since.restart();   // the stall is timed from the first byte waiting
        c->socket->write(events.data(), qint64(events.size()));
    }
    for (Conn* c : behind) {
        ++m_counters.streamsDropped;
        remove(c);
    }
}

const MetricsServer::Extra* MetricsServer::pageOf(const std::string& path) const
{
    for (const Extra& e : m_pages)
        if (path == e.path || (e.prefix && path.size() > e.path.size() + 1 && path.compare(0, e.path.size(), e.path) == 0 &&
                               path[e.path.size()] == '/'))
            return &e;
    return nullptr;
}

MetricsServer::MetricsServer(std::function<std::string()> render, QObject* parent)
    : QObject(parent), m_render(std::move(render))
{
    m_server.setMaxPendingConnections(m_maxConnections);
    connect(&m_server, &QTcpServer::newConnection, this, [this] { acceptConnections(); });
    // Out of descriptors, the server stops accepting; it tries again shortly.
    connect(&m_server, &QTcpServer::acceptError, this, [this] {
        QTimer::singleShot(100, this, [this] {
            if (m_listening)
                m_server.resumeAccepting();
        });
    });
    m_sweep = new QTimer(this);
    m_sweep->setInterval(250);
    connect(m_sweep, &QTimer::timeout, this, [this] { expire(); });
}

MetricsServer::~MetricsServer()
{
    stop();
}

bool MetricsServer::start(const ListenAddress& where, std::string* error)
{
    stop();
    if (!ListenOn(m_server, where, m_where, error))
        return false;
    m_listening = true;
    m_sweep->start();
    return true;
}

void MetricsServer::stop()
{
    m_server.close();
    m_sweep->stop();
    while (!m_conns.empty())
        remove(m_conns.back().get());
    m_listening = false;
}

bool MetricsServer::descriptorsLow(qintptr fd) const
{
#ifdef _WIN32
    (void)fd;
    return false;
#else
    // Descriptors are handed out lowest first, so a new one this high means
    // the table is nearly full.
    rlimit lim{};
    if (getrlimit(RLIMIT_NOFILE, &lim) != 0 || lim.rlim_cur == RLIM_INFINITY)
        return false;
    return fd >= 0 && rlim_t(fd) + kDescriptorReserve >= lim.rlim_cur;
#endif
}

void MetricsServer::acceptConnections()
{
    while (QTcpSocket* s = m_server.nextPendingConnection()) {
        if (descriptorsLow(s->socketDescriptor())) {
            ++m_counters.refused;
            s->abort();
            s->deleteLater();
            continue;
        }
        if (int(m_conns.size()) >= m_maxConnections) {
            // Make room by closing the oldest that has not asked anything
            // whole; when every one is being answered, the new one waits
            // for no one and is closed.
            const auto idle = std::find_if(m_conns.begin(), m_conns.end(),
                                           [](const std::unique_ptr<Conn>& c) { return !c->answered; });
            if (idle == m_conns.end()) {
                ++m_counters.refused;
                s->abort();
                s->deleteLater();
                continue;
            }
            ++m_counters.evicted;
            remove(idle->get());
        }
        auto c = std::make_unique<Conn>();
        c->socket = s;
        c->since.start();
        // The system holds no more than a request head for us.
        s->setReadBufferSize(qint64(kHttpHeadLimit) + 1);
        Conn* raw = c.get();
        connect(s, &QTcpSocket::readyRead, this, [this, raw] { readFrom(raw); });
        connect(s, &QTcpSocket::disconnected, this, [this, raw] { remove(raw); });
        connect(s, &QTcpSocket::bytesWritten, this, [raw](qint64) {
            if (raw->socket->bytesToWrite() != 0)
                return;
            if (raw->stream)
                raw->since.restart();   // the reader keeps up
            else if (raw->answered)
                raw->socket->disconnectFromHost();
        });
        m_conns.push_back(std::move(c));
        ++m_counters.accepted;
    }
}

void MetricsServer::readFrom(Conn* c)
{
    if (c->answered) {
        c->socket->readAll();   // whatever follows the request is not read
        return;
    }
    const qint64 room = qint64(kHttpHeadLimit) + 1 - c->head.size();
    c->head.append(c->socket->read(std::max<qint64>(room, 0)));
    HttpRequestHead req;
    switch (ParseHttpRequestHead(c->head.constData(), size_t(c->head.size()), req)) {
    case HttpParse::Incomplete:
        return;
    case HttpParse::Malformed:
        ++m_counters.badRequests;
        answer(c, 400, "Bad Request", "text/plain; charset=utf-8", "bad request\n");
        return;
    case HttpParse::TooLarge:
        ++m_counters.badRequests;
        answer(c, 431, "Request Header Fields Too Large", "text/plain; charset=utf-8", "request head too large\n");
        return;
    case HttpParse::Complete:
        break;
    }
    const std::string path = HttpPath(req.target);
    const bool head = req.method == "HEAD";
    const Extra* extra = pageOf(path);
    if (path != "/metrics" && path != "/" && !extra) {
        answer(c, 404, "Not Found", "text/plain; charset=utf-8", "not found\n", head);
        return;
    }
    if (req.method != "GET" && !head) {
        answer(c, 405, "Method Not Allowed", "text/plain; charset=utf-8", "only GET\n");
        return;
    }
    if (extra && extra->stream) {
        std::optional<std::string> first = extra->stream(path);
        if (!first) {
            answer(c, 404, "Not Found", "text/plain; charset=utf-8", "not found\n", head);
        } else if (head) {
            answer(c, 200, "OK", "text/event-stream", std::string(), true, "Cache-Control: no-store\r\n");
        } else if (streamCount() >= std::min(m_maxStreams, std::max(1, m_maxConnections / 2))) {
            // Streams hold their connections: half of them at most, so that scrapes get in.
            answer(c, 503, "Service Unavailable", "text/plain; charset=utf-8", "too many streams\n", false,
                   "Retry-After: 5\r\n");
        } else {
            c->answered = true;
            c->stream = true;
            c->streamPath = path;
            c->since.restart();
            // No length: the stream ends when either side closes.
            std::string out = "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nCache-Control: no-store\r\n"
                              "X-Content-Type-Options: nosniff\r\nConnection: close\r\n\r\n";
            out += *first;
            c->socket->write(out.data(), qint64(out.size()));
        }
        return;
    }
    if (extra) {
        const size_t q = req.target.find('?');
        const Page p = extra->page(path, q == std::string::npos ? std::string() : req.target.substr(q + 1));
        const char* reason = p.status == 200   ? "OK"
                             : p.status == 400 ? "Bad Request"
                             : p.status == 404 ? "Not Found"
                                               : "Error";
        answer(c, p.status, reason, p.contentType.c_str(), p.body, head, p.headers);
        return;
    }
    if (path == "/") {
        answer(c, 200, "OK", "text/plain; charset=utf-8", "Quorlan Monitor: metrics at /metrics\n", head);
        return;
    }
    ++m_scrapes;
    answer(c, 200, "OK", "text/plain; version=0.0.4; charset=utf-8",
           m_render(), head);
}

void MetricsServer::answer(Conn* c, int status, const char* reason, const char* contentType, const std::string& body,
                           bool head, const std::string& headers)
{
    c->answered = true;
    c->since.restart();
    std::string out = "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\n";
    out += "Content-Type: ";
    out += contentType;
    out += "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
    if (status == 405)
        out += "Allow: GET, HEAD\r\n";
    out += "X-Content-Type-Options: nosniff\r\n";
    out += headers;
    out += "Connection: close\r\n\r\n";
    if (!head)
        out += body;
    c->socket->write(out.data(), qint64(out.size()));
    // Closed once written (bytesWritten), or by the idle time when the
    // peer does not read.
}

void MetricsServer::expire()
{
    std::vector<Conn*> old;
    for (const auto& c : m_conns) {
        if (c->stream) {
            // A stream lives while what it is sent drains.
            if (c->socket->bytesToWrite() > 0 && c->since.elapsed() >= std::max(m_idleTimeoutMs, kStreamStallMs)) {
                ++m_counters.streamsDropped;
                old.push_back(c.get());
            }
            continue;
        }
        if (c->since.elapsed() >= m_idleTimeoutMs)
            old.push_back(c.get());
    }
    for (Conn* c : old) {
        // An answer the peer does not read is given up too.
        m_counters.timedOut += c->answered ? 0 : 1;
        remove(c);
    }
}

void MetricsServer::remove(Conn* c)
{
    const auto it =
        std::find_if(m_conns.begin(), m_conns.end(), [c](const std::unique_ptr<Conn>& p) { return p.get() == c; });
    if (it == m_conns.end())
        return;
    std::unique_ptr<Conn> gone = std::move(*it);
    m_conns.erase(it);
    gone->socket->disconnect(this);
    gone->socket->abort();
    gone->socket->deleteLater();
}
