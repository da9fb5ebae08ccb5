#include "share/TcpStream.h"

#include <QTcpSocket>
#include <QUrl>

bool IsTcpStreamName(const std::string& name)
{
    return name.rfind("tcp://", 0) == 0;
}

bool ReadTcpStream(const std::string& name, const std::function<bool(const uint8_t*, size_t)>& sink,
                   std::string& error, int connectTimeoutMs)
{
    const QUrl url(QString::fromStdString(name));
    if (!IsTcpStreamName(name) || url.host().isEmpty() || url.port() <= 0) {
        error = "bad address " + name + ": use tcp://host:port";
        return false;
    }
    QTcpSocket socket;
    socket.connectToHost(url.host(), quint16(url.port()));
    if (!socket.waitForConnected(connectTimeoutMs)) {
        error = "cannot connect to " + name + ": " + socket.errorString().toStdString();
        return false;
    }
    char block[65536];
    for (;;) {
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(-1)) {
            if (socket.state() != QAbstractSocket::ConnectedState || socket.error() == QAbstractSocket::RemoteHostClosedError)
                break;
            error = "connection to " + name + " failed: " + socket.errorString().toStdString();
            return false;
        }
        const qint64 n = socket.read(block, sizeof block);
        if (n < 0)
            break;
        if (n > 0 && !sink(reinterpret_cast<const uint8_t*>(block), size_t(n)))
            return true;
    }
    // What came with the close.
    const QByteArray rest = socket.readAll();
    if (!rest.isEmpty())
        sink(reinterpret_cast<const uint8_t*>(rest.constData()), size_t(rest.size()));
    return true;
}
