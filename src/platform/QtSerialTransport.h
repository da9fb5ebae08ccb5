// SerialTransport over QSerialPort (device paths, COMn, pseudo-terminals) or
// a raw TCP serial server for names of the form tcp://host:port.
#pragma once
#include <QSerialPort>
#include <QObject>
#include <memory>

#include "platform/SerialTransport.h"

class QSerialPort;
class QTcpSocket;
class QIODevice;

class QtSerialTransport : public QObject, public SerialTransport {
    Q_OBJECT
public:
    explicit QtSerialTransport(QObject* parent = nullptr);
    ~QtSerialTransport() override;

    bool open(const std::string& name, const PortSettings& settings, std::string& error) override;
    void close() override;
    bool isOpen() const override;
    int64_t bytesAvailable() override;
    int64_t read(uint8_t* buffer, int64_t max) override;
    int64_t write(const uint8_t* bytes, int64_t count) override;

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
    void lost(const QString& why);

    std::unique_ptr<QSerialPort> m_serial;
    std::unique_ptr<QTcpSocket> m_tcp;
    QIODevice* m_device = nullptr;
};

// Whether the named device can be opened right now (the COM pop-up's probe).
bool ProbeSerialDevice(const std::string& name);
