// Serves the metrics page over HTTP (GET /metrics) for scraping. It only
// reads: every request renders the page from the source at that moment.
#pragma once
#include <QObject>
#include <memory>
#include <string>

#include "share/ListenAddress.h"

class QHttpServer;
class MetricsSource;

class MetricsServer : public QObject {
    Q_OBJECT
public:
    explicit MetricsServer(const MetricsSource& source, QObject* parent = nullptr);
    ~MetricsServer() override;

    // Listens (stopping first); false with the reason.
    bool start(const ListenAddress& where, std::string* error = nullptr);
    void stop();
    bool listening() const { return m_listening; }
    ListenAddress address() const { return m_where; }
    uint64_t scrapes() const { return m_scrapes; }

private:
    void build();

    const MetricsSource& m_source;
    std::unique_ptr<QHttpServer> m_http;
    ListenAddress m_where;
    bool m_listening = false;
    uint64_t m_scrapes = 0;
};
