// A receiver served over TCP, as a serial server on another machine serves
// one: a TCP server inside this test carries the simulated receiver's byte
// stream both ways, and the whole program connects to it with
// `--port tcp://127.0.0.1:N` on the Qt transport.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <functional>
#include <memory>

#include "sim/SimReceiver.h"
#include "support/EventLoop.h"
#include "support/RunningProgram.h"
#include "zelk/ZelkLink.h"

namespace {
// Real time any one wait on a condition may take (a starved process).
constexpr int kTimeoutMs = 30000;

// Serves one client with a simulated receiver: what the client writes goes
// to the receiver, and every 20 ms the receiver's output goes to the client.
class SimTcpServer {
public:
    explicit SimTcpServer(double speed) : m_speed(speed), m_receiver(Options(speed))
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            QTcpSocket* s = m_server.nextPendingConnection();
            if (m_client) {   // one client at a time, as a serial server has
                s->abort();
                s->deleteLater();
                return;
            }
            m_client = s;
            ++m_connections;
            QObject::connect(s, &QTcpSocket::readyRead, [this] {
                const QByteArray b = m_client->readAll();
                m_bytesFromClient += b.size();
                m_receiver.receive(reinterpret_cast<const uint8_t*>(b.constData()), size_t(b.size()));
                flush();
            });
        });
        QObject::connect(&m_step, &QTimer::timeout, [this] {
            const qint64 now = m_clock.elapsed();
            if (m_client && !m_paused)
                m_receiver.advance(double(now - m_last) / 1000.0 * m_speed);
            m_last = now;
            flush();
        });
    }

    bool listen()
    {
        if (!m_server.listen(QHostAddress::LocalHost, 0))
            return false;
        m_clock.start();
        m_step.start(20);
        return true;
    }
    std::string address() const { return "tcp://127.0.0.1:" + std::to_string(m_server.serverPort()); }
    // The server goes away: the client's connection is closed and no new
    // one is taken.
    void close()
    {
        m_step.stop();
        if (m_client)
            m_client->close();
        m_server.close();
    }
    void setPaused(bool p) { m_paused = p; }

    SimReceiver& receiver() { return m_receiver; }
    int connections() const { return m_connections; }
    qint64 bytesFromClient() const { return m_bytesFromClient; }

private:
    static SimOptions Options(double speed)
    {
        SimOptions o;
        o.speed = speed;
        o.seed = 5;
        o.scenario = "timing";
        return o;
    }
    void flush()
    {
        std::vector<uint8_t>& out = m_receiver.output();
        if (m_client && !out.empty())
            m_client->write(reinterpret_cast<const char*>(out.data()), qint64(out.size()));
        out.clear();
    }

    double m_speed;
    SimReceiver m_receiver;
    QTcpServer m_server;
    QTcpSocket* m_client = nullptr;
    QTimer m_step;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    bool m_paused = false;
    int m_connections = 0;
    qint64 m_bytesFromClient = 0;
};

struct Program : RunningProgram {
    explicit Program(const std::string& device) : RunningProgram({"--port", device}) {}
    int lost = 0;

    // Counts the losses the main window is told of (it handles them too).
    void countLosses()
    {
        m_lostSub = app->link().events.mainPortLost.connect([this](const std::string&) { ++lost; });
    }
    Subscription m_lostSub;

    ZelkLink& link() { return app->link(); }
};

} // namespace

// The connection is made without stopping the program; the reports are
// decoded for several seconds while most ticks find no new bytes; the
// requests reach the receiver; and the server's end is a lost link, once.
TEST(TcpReceiver, DecodedUntilTheServerClosesAndThenLostOnce)
{
    SimTcpServer server(2.0);   // two reports a second, so most ticks find nothing new
    ASSERT_TRUE(server.listen());
    const std::string device = server.address();

    Program p(device);
    ASSERT_TRUE(p.started);
    p.countLosses();
    // start() returned before the connection was made.
    EXPECT_EQ(p.text("Panel_Serial"), Q(device) + " connecting...");
    EXPECT_EQ(p.app->applicationTitle(), "QuorlanMon " + Q(device));
    ASSERT_TRUE(WaitFor([&] { return p.text("Panel_Serial") == Q(device) + " 9600 8-O-1"; }, kTimeoutMs))
        << p.text("Panel_Serial").toStdString();

    // Four real seconds at least, and five reports: the link stays open on
    // every tick of it.
    bool droppedOnce = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] { droppedOnce |= !p.link().mainPort().open; });
    watch.start(20);
    Spin(4000);
    EXPECT_TRUE(WaitFor([&] { return p.link().state().supplementalCount >= 5; }, kTimeoutMs));
    watch.stop();
    EXPECT_FALSE(droppedOnce);
    EXPECT_EQ(p.lost, 0);
    EXPECT_EQ(p.main().currentDevice(), device);
    EXPECT_GE(p.link().state().supplementalCount, 5u);
    EXPECT_GT(server.bytesFromClient(), 0);
    EXPECT_EQ(server.receiver().packetsIgnored(), 0u);

    // The panels show the last report the receiver sent.
    server.setPaused(true);
    const QString last = QString::number(server.receiver().status().timeOfWeek);
    EXPECT_TRUE(WaitFor([&] { return p.text("Panel_Tow") == last; }, kTimeoutMs))
        << p.text("Panel_Tow").toStdString() << " for " << last.toStdString();

    // The server goes away: the port is lost, said once, and nothing else
    // happens after it (no second report, no new connection).
    server.close();
    ASSERT_TRUE(WaitFor([&] { return !p.link().mainPort().open; }, kTimeoutMs));
    Spin(1500);
    EXPECT_EQ(p.lost, 1);
    EXPECT_FALSE(p.link().mainPort().open);
    EXPECT_EQ(p.text("Panel_Serial"), QString("No Com Port"));
    EXPECT_TRUE(p.text("Panel_Stuff").startsWith(Q(device) + " lost: ")) << p.text("Panel_Stuff").toStdString();
    EXPECT_EQ(p.app->applicationTitle(), QString("QuorlanMon COM0"));
    EXPECT_EQ(server.connections(), 1);
}

// Nobody listens: the attempt ends in a refusal that the hint box names, the
// port panel is as it was, and no port is open (nor is anything lost).
TEST(TcpReceiver, RefusedConnectionLeavesNoPort)
{
    std::string device;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        device = "tcp://127.0.0.1:" + std::to_string(probe.serverPort());
    }
    Program p(device);
    ASSERT_TRUE(p.started);
    p.countLosses();
    ASSERT_TRUE(WaitFor([&] { return !p.link().mainPort().open; }, kTimeoutMs));
    EXPECT_EQ(p.text("Panel_Serial"), QString("No Com Port"));
    EXPECT_TRUE(p.text("Panel_Stuff").contains(Q("cannot connect to " + device + ": ")))
        << p.text("Panel_Stuff").toStdString();
    EXPECT_EQ(p.app->applicationTitle(), QString("QuorlanMon COM0"));
    EXPECT_TRUE(p.main().currentDevice().empty());
    Spin(300);
    EXPECT_EQ(p.lost, 0);
    EXPECT_FALSE(p.link().mainPort().open);
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
