#include "share/StreamShareServer.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <algorithm>

#include "share/TcpListen.h"
#include "share/WholeFrameReader.h"

namespace {
// The system's own send buffer per client is kept small, so the queue limit
// and not the kernel decides when a client has fallen behind.
constexpr int kSocketSendBuffer = 64 * 1024;
} // namespace

struct StreamShareServer::Client {
    QTcpSocket* socket = nullptr;   // owned; deleted later when removed
    WholeFrameReader frames;
};

// The listening socket is a child, so the clients' sockets are in this
// object's tree (tests look at their queues).
StreamShareServer::StreamShareServer(QObject* parent) : QObject(parent), m_server(this)
{
    connect(&m_server, &QTcpServer::newConnection, this, [this] { acceptClients(); });
}

StreamShareServer::~StreamShareServer()
{
    stop();
}

bool StreamShareServer::start(const ListenAddress& where, bool allowSend, std::string* error)
{
    stop();
    // An unchecked peer could reconfigure the receiver.
    if (allowSend && !IsLoopback(where)) {
        if (error)
            *error = "clients may send only on a loopback address";
        return false;
    }
    if (!ListenOn(m_server, where, m_where, error))
        return false;
    m_allowSend = allowSend;
    return true;
}

void StreamShareServer::stop()
{
    m_server.close();
    while (!m_clients.empty())
        remove(m_clients.back().get());
    m_allowSend = false;
}

ListenAddress StreamShareServer::address() const
{
    return m_where;
}

void StreamShareServer::acceptClients()
{
    while (QTcpSocket* s = m_server.nextPendingConnection()) {
        if (int(m_clients.size()) >= m_maxClients) {
            // Closed in good order before a byte is sent: the client sees
            // an end of stream, not a stream that starts mid-packet later.
            ++m_counters.clientsRefused;
            RefuseConnection(s);
            continue;
        }
        auto c = std::make_unique<Client>();
        c->socket = s;
        s->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, kSocketSendBuffer);
        s->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        Client* raw = c.get();
        c->frames = WholeFrameReader([this](const uint8_t* packet, int length) {
            if (!sendPacket || sendPacket(length, packet) != 0)
                ++m_counters.packetsRefused;
            else
                ++m_counters.packetsForwarded;
        });
        connect(s, &QTcpSocket::readyRead, this, [this, raw] { readFrom(raw); });
        connect(s, &QTcpSocket::disconnected, this, [this, raw] { remove(raw); });
        m_clients.push_back(std::move(c));
        ++m_counters.clientsAccepted;
        emit clientsChanged();
    }
}

void StreamShareServer::readFrom(Client* c)
{
    const QByteArray bytes = c->socket->readAll();
    if (!m_allowSend) {
        m_counters.bytesIgnored += uint64_t(bytes.size());
        return;
    }
    c->frames.feed(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
}

void StreamShareServer::remove(Client* c)
{
    const auto it = std::find_if(m_clients.begin(), m_clients.end(),
                                 [c](const std::unique_ptr<Client>& p) { return p.get() == c; });
    if (it == m_clients.end())
        return;
    std::unique_ptr<Client> gone = std::move(*it);
    m_clients.erase(it);
    gone->socket->disconnect(this);
    gone->socket->abort();
    gone->socket->deleteLater();
    emit clientsChanged();
}

void StreamShareServer::onRawBlock(const uint8_t* bytes, size_t count)
{
    if (count == 0 || m_clients.empty())
        return;
    std::vector<Client*> behind;
    for (const auto& c : m_clients) {
        if (c->socket->bytesToWrite() + int64_t(count) > m_queueLimit) {
            behind.push_back(c.get());
            continue;
        }
        c->socket->write(reinterpret_cast<const char*>(bytes), qint64(count));
    }
    m_counters.bytesShared += count;
    for (Client* c : behind) {
        ++m_counters.clientsDropped;
        remove(c);
    }
}
