#include "platform/QtSerialTransport.h"
#include "platform/TransportFactory.h"

#include <QFileInfo>
#include <algorithm>
#include <cstring>
#include <QMetaObject>
#include <QSerialPort>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include "platform/Text.h"

#ifndef _WIN32
#include <termios.h>
#endif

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

// Whether an open device still answers a request of its line settings: a
// pulled adapter or a pseudo-terminal whose other end closed is hung up and
// refuses it.
bool DeviceAnswers(qintptr handle)
{
#ifdef _WIN32
    (void)handle;
    return false;
#else
    termios tio;
    return handle >= 0 && tcgetattr(int(handle), &tio) == 0;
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

QtSerialTransport::QtSerialTransport(QObject* parent) : QObject(parent)
{
    m_connectTimer = new QTimer(this);
    m_connectTimer->setSingleShot(true);
    connect(m_connectTimer, &QTimer::timeout, this, [this] {
        connectFinished(false, Fmt("cannot connect to %s: no answer after %g s", m_name.c_str(),
                                   tcpConnectTimeoutMs / 1000.0));
    });
}

QtSerialTransport::~QtSerialTransport()
{
    onLost = nullptr;
    onOpenResult = nullptr;
    close();
}

bool QtSerialTransport::open(const std::string& name, const PortSettings& settings, std::string& error)
{
    close();
    // A name with a control character reaches no device; the serial
    // library's lock-file code does not survive some of them.
    if (const std::string problem = DeviceNameProblem(name); !problem.empty()) {
        error = problem;
        return false;
    }
    const QString qname = QString::fromStdString(name);
    if (SchemeOf(name).connectsInBackground)
        return openTcp(name, error);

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
    // A device cannot be held back: what it sends past the limit is dropped.
    connect(port.get(), &QSerialPort::readyRead, this, [this] { trimInput(); });
    connect(port.get(), &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError e) {
        // A wake-up that finds nothing to read (a loaded machine's late
        // read, another reader of the device) fails the read as a vanished
        // device does; a device that still answers is there, and reading
        // goes on. Many such failures in a row with nothing read are a loss.
        if (ErrorMeansLost(e) && m_emptyReads < kMaxEmptyReads && DeviceAnswers(m_serial->handle())) {
            ++m_emptyReads;
            m_serial->clearError();
            m_serial->setReadBufferSize(m_serial->readBufferSize());   // reading again
            return;
        }
        // The system's text for a vanished device is an ioctl's error
        // ("Inappropriate ioctl for device"), which tells the user nothing.
        if (ErrorMeansLost(e))
            lost(QStringLiteral("the device went away"));
    });
    // Each batch of bytes is stamped as the device hands it over.
    connect(port.get(), &QSerialPort::readyRead, this, [this] {
        m_emptyReads = 0;
        noteArrivals();
    });
    m_name = name;
    m_serial = std::move(port);
    m_device = m_serial.get();
    m_arrivals.reset();
    m_emptyReads = 0;
    return true;
}

bool QtSerialTransport::openTcp(const std::string& name, std::string& error)
{
    const QUrl url(QString::fromStdString(name));
    if (!url.isValid() || url.host().isEmpty() || url.port() <= 0) {
        error = "bad address: use tcp://host:port";
        return false;
    }
    m_name = name;
    m_tcp = std::make_unique<QTcpSocket>();
    // A full buffer stops the reading: TCP holds the sender back.
    m_tcp->setReadBufferSize(kInputLimit);
    m_device = m_tcp.get();
    m_connecting = true;
    m_arrivals.reset();
    QTcpSocket* sock = m_tcp.get();
    connect(sock, &QTcpSocket::readyRead, this, [this] { noteArrivals(); });
    connect(sock, &QTcpSocket::connected, this, [this] { connectFinished(true, {}); });
    connect(sock, &QTcpSocket::disconnected, this, [this] { lost("connection closed", true); });
    connect(sock, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError e) {
        // A wait for data that found none ends in a time-out error; the
        // connection is as good as before.
        if (e == QAbstractSocket::SocketTimeoutError || !m_tcp)
            return;
        const QString why = m_tcp->errorString();
        if (m_connecting)
            connectFinished(false, "cannot connect to " + m_name + ": " + why.toStdString());
        else
            lost(why, e == QAbstractSocket::RemoteHostClosedError);
    });
    m_connectTimer->start(tcpConnectTimeoutMs);
    // The host name is looked up and the connection made in the background;
    // a refusal can still come back before connectToHost returns.
    m_inOpen = true;
    m_openError.clear();
    sock->connectToHost(url.host(), quint16(url.port()));
    m_inOpen = false;
    if (!m_device) {
        error = m_openError;
        return false;
    }
    return true;
}

void QtSerialTransport::connectFinished(bool ok, const std::string& why)
{
    if (!m_connecting)
        return;
    m_connecting = false;
    m_connectTimer->stop();
    if (!ok)
        close();
    if (m_inOpen) {
        m_openError = why;
        return;
    }
    // Told from the event loop, like a loss, and only while nothing else
    // has been opened or closed since.
    const uint64_t generation = m_generation;
    QMetaObject::invokeMethod(this, [this, generation, ok, why] {
        if (generation == m_generation && onOpenResult)
            onOpenResult(ok, why);
    }, Qt::QueuedConnection);
}

void QtSerialTransport::lost(const QString& why, bool byPeer)
{
    if (!m_device)
        return;
    // What came with the close stays readable.
    const QByteArray rest = m_tcp ? m_tcp->readAll() : QByteArray();
    close();
    m_tail = rest;
    m_endedByPeer = byPeer;
    // Told later, from the event loop, so that no caller is inside a read of
    // the device being torn down; a report for a device closed or replaced
    // in the meantime is dropped.
    const std::string text = why.toStdString();
    const uint64_t generation = m_generation;
    QMetaObject::invokeMethod(this, [this, generation, text] {
        if (generation == m_generation && onLost)
            onLost(text);
    }, Qt::QueuedConnection);
}

void QtSerialTransport::close()
{
    ++m_generation;
    m_tail.clear();
    m_endedByPeer = false;
    m_connecting = false;
    m_connectTimer->stop();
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
}

void QtSerialTransport::trimInput()
{
    if (!m_serial)
        return;
    const qint64 over = m_serial->bytesAvailable() - kInputLimit;
    if (over <= 0)
        return;
    // Stamped first, then passed over as if read, so that the stamps of
    // the bytes kept stay theirs.
    noteArrivals();
    const qint64 dropped = std::max<qint64>(0, m_serial->skip(over));
    m_overrun += uint64_t(dropped);
    m_arrivals.consumed(uint64_t(dropped));
}

bool QtSerialTransport::isOpen() const { return m_device != nullptr; }

int64_t QtSerialTransport::bytesAvailable()
{
    if (!m_device)
        return m_tail.size();
    if (m_connecting)
        return 0;
    qint64 n = m_device->bytesAvailable();
    if (n <= 0 && m_serial) {
        // Pull what the driver holds even when no event loop ran since the
        // last tick. A socket is read by the event loop between ticks; a
        // wait on it with no time left only reports a time-out error.
        m_serial->waitForReadyRead(0);
        n = m_device ? m_device->bytesAvailable() : 0;
    }
    return n;
}

void QtSerialTransport::noteArrivals()
{
    if (m_device)
        m_arrivals.arrived(m_arrivals.read() + uint64_t(std::max<qint64>(0, m_device->bytesAvailable())),
                           wallClock->nowUnixNs());
}

int64_t QtSerialTransport::read(uint8_t* buffer, int64_t max)
{
    if (!m_device && !m_tail.isEmpty() && max > 0) {
        const qsizetype n = std::min<qsizetype>(m_tail.size(), qsizetype(max));
        std::memcpy(buffer, m_tail.constData(), size_t(n));
        m_tail.remove(0, n);
        m_arrivals.consumed(uint64_t(n));
        return n;
    }
    if (!m_device || m_connecting)
        return -1;
    // Bytes that came without a signal yet are stamped now.
    noteArrivals();
    const qint64 n = m_device->read(reinterpret_cast<char*>(buffer), max);
    if (n > 0)
        m_arrivals.consumed(uint64_t(n));
    return n;
}

int64_t QtSerialTransport::write(const uint8_t* bytes, int64_t count)
{
    if (!m_device || m_connecting)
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
    if (!DeviceNameProblem(name).empty())
        return false;
    // Opened and closed at once: the pop-up is built on the GUI thread,
    // which does not sleep.
    QSerialPort port;
    port.setPortName(QString::fromStdString(name));
    if (!port.open(QIODevice::ReadWrite))
        return false;
    port.close();
    return true;
}
