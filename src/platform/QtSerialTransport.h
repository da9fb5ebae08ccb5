// SerialTransport over QSerialPort (device paths, COMn, pseudo-terminals) or
// a raw TCP serial server for names of the form tcp://host:port. A TCP
// connection is made in the background: open() returns at once and
// onOpenResult tells how it went, so the GUI thread never waits on a host.
#pragma once
#include <QSerialPort>
#include <QObject>
#include <memory>

#include "platform/ArrivalStamps.h"
#include "platform/SerialTransport.h"
#include "platform/SystemClock.h"

class QSerialPort;
class QTcpSocket;
class QTimer;
class QIODevice;

class QtSerialTransport : public QObject, public SerialTransport {
    Q_OBJECT
public:
    explicit QtSerialTransport(QObject* parent = nullptr);
    ~QtSerialTransport() override;

    bool open(const std::string& name, const PortSettings& settings, std::string& error) override;
    void close() override;
    bool isOpen() const override;
    bool isOpening() const override { return m_connecting; }
    int64_t bytesAvailable() override;
    int64_t read(uint8_t* buffer, int64_t max) override;
    int64_t write(const uint8_t* bytes, int64_t count) override;
    bool endedByPeer() const override { return m_endedByPeer; }
    int64_t arrivalUnixNs(uint64_t back) const override { return m_arrivals.arrivalOf(back); }

    // The clock of the arrival stamps.
    const SystemClock* wallClock = &MachineClock();
    uint64_t inputOverrun() const override { return m_overrun; }

    // Received bytes held at most: a socket stops reading past it (the
    // sender is held back by TCP), a device's oldest bytes are dropped and
    // counted. Four drains of the main tick.
    static constexpr int64_t kInputLimit = 256 * 1024;

    // Milliseconds to wait for a TCP connection before giving up.
    int tcpConnectTimeoutMs = 3000;

    // Whether an error of the serial port means the device went away: a
    // pulled adapter gives ResourceError, a pseudo-terminal whose other end
    // closed gives ReadError (repeated for as long as the port stays open).
    static bool ErrorMeansLost(QSerialPort::SerialPortError e)
    {
        return e == QSerialPort::ResourceError || e == QSerialPort::ReadError;
    }

private:
    bool openTcp(const std::string& name, std::string& error);
    void lost(const QString& why, bool byPeer = false);
    void connectFinished(bool ok, const std::string& why);
    // Stamps the bytes the device has handed over since the last time.
    void noteArrivals();
    void trimInput();

    std::unique_ptr<QSerialPort> m_serial;
    std::unique_ptr<QTcpSocket> m_tcp;
    QTimer* m_connectTimer = nullptr;
    QIODevice* m_device = nullptr;
    std::string m_name;
    bool m_connecting = false;
    // What a connection's end left unread, and whether the peer ended it.
    QByteArray m_tail;
    bool m_endedByPeer = false;
    // Set while open() runs: a connection that ends inside it is told
    // through open()'s result, not through onOpenResult.
    bool m_inOpen = false;
    std::string m_openError;
    ArrivalStamps m_arrivals;
    // Counts opens and closes: a report queued for an earlier device is
    // dropped when it arrives.
    uint64_t m_generation = 0;
    uint64_t m_overrun = 0;
    // Failed reads in a row of a device that still answers (see open).
    int m_emptyReads = 0;
    static constexpr int kMaxEmptyReads = 64;
};

// Whether the named device can be opened right now (the COM pop-up's probe).
bool ProbeSerialDevice(const std::string& name);
