#include "share/MetricsServer.h"

#include <QHostAddress>
#include <QHttpServer>
#include <QHttpServerResponse>
#include <QTcpServer>

#include "share/MetricsPage.h"

MetricsServer::MetricsServer(const MetricsSource& source, QObject* parent) : QObject(parent), m_source(source) {}

MetricsServer::~MetricsServer() = default;

// A server is made for each start: QHttpServer cannot stop listening and
// start again on its own.
void MetricsServer::build()
{
    m_http = std::make_unique<QHttpServer>();
    m_http->route("/metrics", QHttpServerRequest::Method::Get, [this] {
        ++m_scrapes;
        const std::string page = RenderMetrics(m_source.receiverState(), m_source.linkMetrics());
        return QHttpServerResponse("text/plain; version=0.0.4; charset=utf-8",
                                   QByteArray(page.data(), qsizetype(page.size())));
    });
    m_http->route("/", QHttpServerRequest::Method::Get, [] {
        return QHttpServerResponse("text/plain; charset=utf-8", QByteArray("Quorlan Monitor: metrics at /metrics\n"));
    });
}

bool MetricsServer::start(const ListenAddress& where, std::string* error)
{
    stop();
    const QHostAddress host(QString::fromStdString(where.host));
    if (host.isNull()) {
        if (error)
            *error = "\"" + where.host + "\" is not an IP address";
        return false;
    }
    build();
    const quint16 port = m_http->listen(host, where.port);
    if (port == 0) {
        if (error)
            *error = "cannot listen on " + FormatListenAddress(where);
        m_http.reset();
        return false;
    }
    m_where = where;
    m_where.port = port;
    m_listening = true;
    return true;
}

void MetricsServer::stop()
{
    m_http.reset();
    m_listening = false;
}
