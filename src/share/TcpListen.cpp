#include "share/TcpListen.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

bool ListenOn(QTcpServer& server, const ListenAddress& where, ListenAddress& bound, std::string* error)
{
    const QHostAddress host(QString::fromStdString(where.host));
    if (host.isNull()) {
        if (error)
            *error = "\"" + where.host + "\" is not an IP address";
        return false;
    }
    if (!server.listen(host, where.port)) {
        if (error)
            *error = "cannot listen on " + FormatListenAddress(where) + ": " + server.errorString().toStdString();
        return false;
    }
    bound = where;
    bound.port = server.serverPort();
    return true;
}

void RefuseConnection(QTcpSocket* socket, const std::string& why)
{
    if (!why.empty())
        socket->write(why.data(), qint64(why.size()));
    socket->disconnectFromHost();
    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    if (socket->state() == QAbstractSocket::UnconnectedState)
        socket->deleteLater();
}
