#include "platform/QtSerialTransport.h"

#include <QFileInfo>
#include <QMetaObject>
#include <QSerialPort>
#include <QTcpSocket>
#include <QThread>
#include <QUrl>

namespace {
QSerialPort::Parity ToParity(uint8_t code)
{
    switch (code) {
    case 1: return QSerialPort::OddParity;
    case 2: return QSerialPort::EvenParity;
    default: return QSerialPort::NoParity;
    }
}

QSerialPort::StopBits ToStopBits(uint8_t code)
{
    switch (code) {
    case 1: return QSerialPort::OneAndHalfStop;
    case 2: return QSerialPort::TwoStop;
    default: return QSerialPort::OneStop;
    }
}

// The path QSerialPort opens for a name: a bare name such as "ttyUSB0" is
// looked up in /dev.
QString SystemLocation(const QString& name)
{
#ifdef _WIN32
    return name;
#else
    if (name.startsWith('/') || name.startsWith("./") || name.startsWith("../"))
        return name;
    return "/dev/" + name;
#endif
}

std::string OpenFailure(const QSerialPort& port, const QString& name)
{
    switch (port.error()) {
    case QSerialPort::DeviceNotFoundError:
        return "no such port: " + name.toStdString();
    case QSerialPort::PermissionError: {
        // The same error stands for a device this user may not open and for
        // one that another program holds; the file's access rights tell which.
        const QFileInfo fi(SystemLocation(name));
        if (fi.exists() && !(fi.isReadable() && fi.isWritable()))
            return "permission denied: is the user in the dialout group?";
        return "port busy: " + name.toStdString() + " is in use by another program";
    }
    case QSerialPort::OpenError:
        return "port already open";
    case QSerialPort::UnsupportedOperationError:
        // A device or file that takes no line settings, /dev/null for one.
        return "not a serial port: " + name.toStdString();
    default:
        return port.errorString().toStdString();
    }
}
} // namespace

QtSerialTransport::QtSerialTransport(QObject* parent) : QObject(parent) {}

QtSerialTransport::~QtSerialTransport()
{
    onLost = nullptr;
    close();
}

bool QtSerialTransport::open(const std::string& name, const PortSettings& settings, std::string& error)
{
    close();
    const QString qname = QString::fromStdString(name);
    if (qname.startsWith("tcp://")) {
        const QUrl url(qname);
        if (url.host().isEmpty() || url.port() <= 0) {
            error = "bad address: use tcp://host:port";
            return false;
        }
        auto sock = std::make_unique<QTcpSocket>();
        sock->connectToHost(url.host(), quint16(url.port()));
        if (!sock->waitForConnected(tcpConnectTimeoutMs)) {
            error = "cannot connect to " + name + ": " + sock->errorString().toStdString();
            return false;
        }
        connect(sock.get(), &QTcpSocket::disconnected, this, [this] { lost("connection closed"); });
        connect(sock.get(), &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) {
            lost(m_tcp ? m_tcp->errorString() : QString("connection error"));
        });
        m_tcp = std::move(sock);
        m_device = m_tcp.get();
        return true;
    }

    auto port = std::make_unique<QSerialPort>();
    port->setPortName(qname);
    if (!port->open(QIODevice::ReadWrite)) {
        error = OpenFailure(*port, qname);
        return false;
    }
    port->setBaudRate(qint32(settings.baudRate));
    port->setDataBits(settings.dataBits == 7 ? QSerialPort::Data7 : QSerialPort::Data8);
    port->setParity(ToParity(settings.parity));
    port->setStopBits(ToStopBits(settings.stopBits));
    port->setFlowControl(QSerialPort::NoFlowControl);
    // Some devices (pseudo-terminals among them) refuse the modem lines; the
    // port is usable all the same.
    port->setDataTerminalReady(true);
    port->setRequestToSend(true);
    port->clear(QSerialPort::AllDirections);
    port->clearError();
    connect(port.get(), &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError e) {
        if (ErrorMeansLost(e))
            lost(m_serial ? m_serial->errorString() : QString("device lost"));
    });
    m_serial = std::move(port);
    m_device = m_serial.get();
    return true;
}

void QtSerialTransport::lost(const QString& why)
{
    if (!m_device)
        return;
    close();
    // Told later, from the event loop, so that no caller is inside a read of
    // the device being torn down.
    const std::string text = why.toStdString();
    QMetaObject::invokeMethod(this, [this, text] {
        if (onLost)
            onLost(text);
    }, Qt::QueuedConnection);
}

void QtSerialTransport::close()
{
    QIODevice* dev = m_device;
    m_device = nullptr;
    if (m_serial) {
        m_serial->disconnect(this);
        if (m_serial->isOpen()) {
            // Leave the line idle and both queues empty for the next user.
            m_serial->clearError();
            m_serial->setBreakEnabled(false);
            m_serial->clear(QSerialPort::AllDirections);
            m_serial->close();
        }
        m_serial.release()->deleteLater();
    }
    if (m_tcp) {
        m_tcp->disconnect(this);
        m_tcp->abort();
        m_tcp.release()->deleteLater();
    }
    (void)dev;
}

bool QtSerialTransport::isOpen() const { return m_device != nullptr; }

int64_t QtSerialTransport::bytesAvailable()
{
    if (!m_device)
        return 0;
    qint64 n = m_device->bytesAvailable();
    if (n <= 0 && m_device) {
        // Pull what the driver holds even when no event loop ran since the last tick.
        m_device->waitForReadyRead(0);
        n = m_device ? m_device->bytesAvailable() : 0;
    }
    return n;
}

int64_t QtSerialTransport::read(uint8_t* buffer, int64_t max)
{
    if (!m_device)
        return -1;
    return m_device->read(reinterpret_cast<char*>(buffer), max);
}

int64_t QtSerialTransport::write(const uint8_t* bytes, int64_t count)
{
    if (!m_device)
        return -1;
    const qint64 n = m_device->write(reinterpret_cast<const char*>(bytes), count);
    if (m_serial)
        m_serial->flush();
    else if (m_tcp)
        m_tcp->flush();
    return n;
}

bool ProbeSerialDevice(const std::string& name)
{
    QSerialPort port;
    port.setPortName(QString::fromStdString(name));
    if (!port.open(QIODevice::ReadWrite))
        return false;
    QThread::msleep(3);
    port.close();
    return true;
}
