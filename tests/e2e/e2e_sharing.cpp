// Sharing the receiver over TCP and the metrics page, end to end: real
// sockets on the loopback address, the real link fed by a fake device, the
// simulated receiver behind it for the metrics.
#include <gtest/gtest.h>

#include <csignal>

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QEventLoop>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "share/Sharing.h"
#include "sim/SimReceiver.h"
#include "support/FakeTransport.h"
#include "support/Spin.h"
#include "zelk/ZelkLink.h"

namespace {
using Bytes = std::vector<uint8_t>;
constexpr int kTimeoutMs = 100000;

template <typename Pred>
bool Spin(Pred done, int timeoutMs = kTimeoutMs)
{
    return SpinEventLoop(done, timeoutMs, 2);
}

// Bytes queued in the loopback connections to `port`, both ways: sent and
// not yet taken by the peer (the kernel's table of TCP sockets).
uint64_t QueuedOnLoopback(uint16_t port)
{
    std::ifstream in("/proc/net/tcp");
    std::string line;
    std::getline(in, line);
    uint64_t queued = 0;
    while (std::getline(in, line)) {
        unsigned slot, localIp, localPort, remoteIp, remotePort, state, tx, rx;
        if (std::sscanf(line.c_str(), " %u: %X:%X %X:%X %X %X:%X", &slot, &localIp, &localPort, &remoteIp,
                        &remotePort, &state, &tx, &rx) == 8 &&
            state == 1 && (localPort == port || remotePort == port))
            queued += tx + rx;
    }
    return queued;
}

// A client that collects all it is sent.
struct Client {
    explicit Client(quint16 port, bool stalled = false)
    {
        if (stalled)
            socket.setReadBufferSize(1);   // takes (almost) nothing from the system
        QObject::connect(&socket, &QTcpSocket::readyRead, [this, stalled] {
            if (!stalled)
                received.append(socket.readAll());
        });
        QObject::connect(&socket, &QTcpSocket::disconnected, [this] { closed = true; });
        socket.connectToHost(QHostAddress::LocalHost, port);
    }
    QTcpSocket socket;
    QByteArray received;
    bool closed = false;
};

Bytes RandomBytes(size_t n, uint32_t seed)
{
    std::mt19937 gen(seed);
    Bytes b(n);
    for (uint8_t& v : b)
        v = uint8_t(gen());
    return b;
}

// The link on a fake device with the sharing connected as the monitor
// connects it.
struct Rig {
    Rig()
    {
        link = std::make_unique<ZelkLink>(&port);
        EXPECT_EQ(link->OpenMain(1, "COM1", PortSettings{}), 0);
        sharing = std::make_unique<Sharing>(*link, nullptr, dir.filePath("quorlanmon.INI").toStdString());
    }
    ~Rig()
    {
        sharing.reset();
        link.reset();
    }
    QTemporaryDir dir;
    FakeTransport port;
    std::unique_ptr<ZelkLink> link;
    std::unique_ptr<Sharing> sharing;
};

// One HTTP GET on the loopback address: status line, headers and body.
struct Reply {
    int status = 0;
    std::string contentType;
    std::string body;
};
Reply Get(quint16 port, const char* path)
{
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, port);
    Reply r;
    if (!Spin([&] { return s.state() == QAbstractSocket::ConnectedState; }))
        return r;
    s.write(QByteArray("GET ") + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    QByteArray all;
    QObject::connect(&s, &QTcpSocket::readyRead, [&] { all.append(s.readAll()); });
    // The reply is complete with its headers and Content-Length bytes.
    qsizetype split = -1, length = -1;
    Spin([&] {
        split = all.indexOf("\r\n\r\n");
        if (split < 0)
            return s.state() == QAbstractSocket::UnconnectedState;
        for (const QByteArray& h : all.left(split).split('\n')) {
            if (h.toLower().startsWith("content-type:"))
                r.contentType = h.mid(13).trimmed().toStdString();
            if (h.toLower().startsWith("content-length:"))
                length = h.mid(15).trimmed().toLongLong();
        }
        return length >= 0 && all.size() >= split + 4 + length;
    });
    if (split < 0 || length < 0)
        return r;
    r.status = all.left(all.indexOf('\n')).split(' ').value(1).toInt();
    r.body = all.mid(split + 4, length).toStdString();
    return r;
}

// Checks every line of a page against the text exposition format: comments
// are HELP or TYPE lines, a TYPE comes before the samples of its metric and
// once only, a sample is a metric name, optional labels and a number. Gives
// the samples by name and labels.
std::map<std::string, double> ParseExposition(const std::string& page)
{
    static const QRegularExpression help("^# HELP ([a-zA-Z_:][a-zA-Z0-9_:]*) .+$");
    static const QRegularExpression type("^# TYPE ([a-zA-Z_:][a-zA-Z0-9_:]*) (counter|gauge|histogram|summary|untyped)$");
    static const QRegularExpression sample(
        "^([a-zA-Z_:][a-zA-Z0-9_:]*)(\\{([a-zA-Z_][a-zA-Z0-9_]*=\"([^\"\\\\\\n]|\\\\.)*\"(,[a-zA-Z_][a-zA-Z0-9_]*=\"([^\"\\\\\\n]|\\\\.)*\")*)?\\})? "
        "(\\S+)$");
    std::map<std::string, double> out;
    std::set<std::string> typed;
    EXPECT_FALSE(page.empty());
    EXPECT_EQ(page.back(), '\n');
    for (const QString& line : QString::fromStdString(page).split('\n', Qt::SkipEmptyParts)) {
        if (line.startsWith('#')) {
            const auto t = type.match(line);
            if (t.hasMatch()) {
                EXPECT_TRUE(typed.insert(t.captured(1).toStdString()).second) << "TYPE twice: " << line.toStdString();
                continue;
            }
            EXPECT_TRUE(help.match(line).hasMatch()) << line.toStdString();
            continue;
        }
        const auto m = sample.match(line);
        EXPECT_TRUE(m.hasMatch()) << line.toStdString();
        if (!m.hasMatch())
            continue;
        EXPECT_TRUE(typed.count(m.captured(1).toStdString())) << "no TYPE before " << line.toStdString();
        const QString v = m.captured(m.lastCapturedIndex());
        bool ok = false;
        double value = v.toDouble(&ok);
        if (v == "NaN" || v == "+Inf" || v == "-Inf")
            ok = true, value = v == "NaN" ? NAN : v == "+Inf" ? INFINITY : -INFINITY;
        EXPECT_TRUE(ok) << line.toStdString();
        out[(m.captured(1) + m.captured(2)).toStdString()] = value;
    }
    return out;
}
} // namespace

TEST(Sharing, EveryClientGetsEveryByteInOrder)
{
    StreamShareServer server;
    ASSERT_TRUE(server.start({"127.0.0.1", 0}, false));
    Client a(server.address().port), b(server.address().port);
    ASSERT_TRUE(Spin([&] { return server.clientCount() == 2; }));
    const Bytes stream = RandomBytes(600000, 1);
    // Blocks of the sizes a drain returns, with the event loop between them.
    std::mt19937 gen(2);
    for (size_t at = 0; at < stream.size();) {
        const size_t n = std::min<size_t>(stream.size() - at, 1 + gen() % 4096);
        server.onRawBlock(stream.data() + at, n);
        at += n;
        QCoreApplication::processEvents();
    }
    ASSERT_TRUE(Spin([&] { return a.received.size() == qsizetype(stream.size()) && b.received.size() == qsizetype(stream.size()); }));
    EXPECT_EQ(a.received, QByteArray(reinterpret_cast<const char*>(stream.data()), qsizetype(stream.size())));
    EXPECT_EQ(b.received, a.received);
    EXPECT_EQ(server.counters().clientsDropped, 0u);
}

TEST(Sharing, StalledClientIsDroppedWhileTheOtherKeepsGettingBytes)
{
    StreamShareServer server;
    server.setQueueLimit(64 * 1024);
    ASSERT_TRUE(server.start({"127.0.0.1", 0}, false));
    Client good(server.address().port), stalled(server.address().port, true);
    ASSERT_TRUE(Spin([&] { return server.clientCount() == 2; }));
    const Bytes stream = RandomBytes(4 * 1024 * 1024, 3);
    const size_t block = 16384;
    for (size_t at = 0; at < stream.size() && !good.closed; at += block) {
        server.onRawBlock(stream.data() + at, std::min(block, stream.size() - at));
        // No client's queue ever holds more than the limit.
        const QList<QTcpSocket*> queues = server.findChildren<QTcpSocket*>();
        ASSERT_FALSE(queues.isEmpty());
        for (const QTcpSocket* s : queues)
            ASSERT_LE(s->bytesToWrite(), 64 * 1024);
        // The healthy client keeps within the limit; the server never waits
        // for anyone.
        Spin([&] { return good.closed || good.received.size() + qsizetype(2 * block) >= qsizetype(at + block); });
    }
    ASSERT_TRUE(Spin([&] { return good.received.size() == qsizetype(stream.size()); }));
    EXPECT_EQ(good.received, QByteArray(reinterpret_cast<const char*>(stream.data()), qsizetype(stream.size())));
    EXPECT_EQ(server.counters().clientsDropped, 1u);
    EXPECT_EQ(server.clientCount(), 1);
}

// zelk-decode decodes live what a shared port sends, until it closes.
TEST(Sharing, ZelkDecodeReadsASharedPort)
{
    StreamShareServer server;
    ASSERT_TRUE(server.start({"127.0.0.1", 0}, false));
    QProcess decode;
    decode.start(ZELK_DECODE, {QString("tcp://127.0.0.1:%1").arg(server.address().port)});
    ASSERT_TRUE(Spin([&] { return server.clientCount() == 1; }));
    // An 8F-AB cut over two blocks, with the stuffed 0x10 of a UTC offset of 16.
    const Bytes frame = {0x10, 0x8F, 0xAB, 0x00, 0x05, 0x46, 0x00, 0x08, 0xFD, 0x00, 0x10, 0x10,
                         0x03, 0x00, 0x00, 0x00, 0x01, 0x01, 0x07, 0xEA, 0x10, 0x03};
    server.onRawBlock(frame.data(), 7);
    QByteArray out;
    QObject::connect(&decode, &QProcess::readyReadStandardOutput, [&] { out.append(decode.readAllStandardOutput()); });
    server.onRawBlock(frame.data() + 7, frame.size() - 7);
    ASSERT_TRUE(Spin([&] { return out.contains('\n'); }));   // printed before the connection ends
    EXPECT_TRUE(out.startsWith("{\"id\":\"8F\",\"sub\":\"AB\",\"len\":17,\"tow\":345600,\"week\":2301,\"utc_offset\":16,"))
        << out.toStdString();
    server.stop();
    ASSERT_TRUE(decode.waitForFinished(50000));
    EXPECT_EQ(decode.exitCode(), 0);
}

// A live summary is printed when the decoder is interrupted, and when the
// server ends the stream.
TEST(Sharing, ZelkDecodeSummaryOnInterruptAndAtTheEnd)
{
    const Bytes frame = {0x10, 0x8F, 0xAB, 0x00, 0x05, 0x46, 0x00, 0x08, 0xFD, 0x00, 0x10, 0x10,
                         0x03, 0x00, 0x00, 0x00, 0x01, 0x01, 0x07, 0xEA, 0x10, 0x03};
    for (const int sig : {SIGINT, SIGTERM, 0}) {
        StreamShareServer server;
        ASSERT_TRUE(server.start({"127.0.0.1", 0}, false));
        QProcess decode;
        decode.start(ZELK_DECODE, {"--summary", QString("tcp://127.0.0.1:%1").arg(server.address().port)});
        ASSERT_TRUE(Spin([&] { return server.clientCount() == 1; }));
        server.onRawBlock(frame.data(), frame.size());
        server.onRawBlock(frame.data(), frame.size());
        // The blocks reach the decoder: written out (a few turns of the
        // loop), and nothing left queued on the connection.
        int turns = 0;
        ASSERT_TRUE(Spin([&] { return ++turns > 3 && QueuedOnLoopback(server.address().port) == 0; }));
        if (sig)
            ::kill(pid_t(decode.processId()), sig);
        else
            server.stop();
        ASSERT_TRUE(decode.waitForFinished(50000)) << sig;
        EXPECT_EQ(decode.exitCode(), 0) << sig;
        const QByteArray out = decode.readAllStandardOutput();
        EXPECT_TRUE(out.contains("8F-AB") && out.contains("2")) << sig << ": " << out.toStdString();
    }
}

// Through the link as the monitor connects it: the bytes the port delivers
// reach the clients; what clients send reaches the receiver only when
// allowed, as whole packets through the transmit path.
TEST(Sharing, ClientBytesGoToTheReceiverOnlyWhenAllowed)
{
    const Bytes fromClient = {0x41, 0x10, 0x1F, 0x10, 0x03,             // garbage, then 0x1F
                              0x10, 0x8E, 0x01, 0x10, 0x1E, 0x4B, 0x10, 0x03,   // cut, then 0x1E 4B
                              0x10, 0xBB, 0x10, 0x10, 0x03, 0x10, 0x03,  // a stuffed DLE
                              0x10, 0x8E, 0xA5};                         // never finished
    const Bytes expected = {0x10, 0x1F, 0x10, 0x03, 0x10, 0x1E, 0x4B, 0x10, 0x03, 0x10, 0xBB, 0x10, 0x10, 0x03, 0x10, 0x03};
    struct Case { bool allow; Bytes written; uint64_t forwarded; uint64_t ignored; };
    for (const Case& c : {Case{false, {}, 0, fromClient.size()}, Case{true, expected, 3, 0}}) {
        Rig rig;
        StreamShareServer& server = rig.sharing->shareServer();
        ASSERT_TRUE(server.start({"127.0.0.1", 0}, c.allow));
        Client client(server.address().port);
        ASSERT_TRUE(Spin([&] { return server.clientCount() == 1; }));

        const Bytes received = RandomBytes(5000, 4);
        rig.port.feed(received);
        rig.link->Tick();
        ASSERT_TRUE(Spin([&] { return client.received.size() == qsizetype(received.size()); }));
        EXPECT_EQ(client.received, QByteArray(reinterpret_cast<const char*>(received.data()), qsizetype(received.size())));

        client.socket.write(reinterpret_cast<const char*>(fromClient.data()), qsizetype(fromClient.size()));
        ASSERT_TRUE(Spin([&] {
            return server.counters().bytesIgnored + server.counters().packetsForwarded >= c.ignored + c.forwarded;
        }));
        Spin([] { return false; }, 100);   // nothing more arrives late
        EXPECT_EQ(rig.port.written, c.written) << "allowed " << c.allow;
        EXPECT_EQ(server.counters().packetsForwarded, c.forwarded);
        EXPECT_EQ(server.counters().bytesIgnored, c.ignored);
    }
    // Another address: sending is refused before anything listens.
    StreamShareServer server;
    std::string why;
    EXPECT_FALSE(server.start({"0.0.0.0", 0}, true, &why));
    EXPECT_FALSE(server.listening());
    EXPECT_FALSE(why.empty());
}

// The metrics page parses as the exposition format and its values follow
// the simulated receiver.
TEST(Sharing, MetricsPageFollowsTheReceiver)
{
    Rig rig;
    SimOptions o;
    o.scenario = "freqref";
    SimReceiver sim(o);
    MetricsServer& metrics = rig.sharing->metricsServer();
    ASSERT_TRUE(metrics.start({"127.0.0.1", 0}));

    Reply r = Get(metrics.address().port, "/metrics");
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(r.contentType, "text/plain; version=0.0.4; charset=utf-8");
    std::map<std::string, double> m = ParseExposition(r.body);
    EXPECT_EQ(m["quorlan_link_up"], 0);
    EXPECT_EQ(m.count("quorlan_pps_offset_seconds"), 0u);   // nothing reported yet

    for (int second = 0; second < 200; ++second) {
        sim.advance(1.0);
        rig.port.feed(sim.takeOutput());
        rig.link->Tick();
        // The monitor asks for the satellite selection now and then; the
        // simulator answers.
        if (!rig.port.written.empty()) {
            sim.receive(rig.port.written.data(), rig.port.written.size());
            rig.port.written.clear();
        }
    }
    r = Get(metrics.address().port, "/metrics");
    ASSERT_EQ(r.status, 200);
    m = ParseExposition(r.body);
    const ReceiverState& st = rig.link->state();
    EXPECT_EQ(m["quorlan_link_up"], 1);
    EXPECT_EQ(m["quorlan_port_open"], 1);
    EXPECT_EQ(m["quorlan_supplemental_timing_reports_total"], double(st.supplementalCount));
    EXPECT_GE(m["quorlan_packets_received_total"], 400);
    EXPECT_EQ(m["quorlan_packets_dropped_total"], 0);
    EXPECT_EQ(m["quorlan_pps_offset_seconds"], double(st.supplemental.ppsOffset) / 1e9);
    EXPECT_EQ(m["quorlan_frequency_offset_ratio"], double(st.supplemental.clockOffset) / 1e9);
    EXPECT_EQ(m["quorlan_dac_voltage_volts"], double(st.supplemental.dacVoltage));
    EXPECT_EQ(m["quorlan_temperature_celsius"], double(st.supplemental.temperature));
    EXPECT_EQ(m["quorlan_disciplining_mode"], st.supplemental.discMode);
    EXPECT_EQ(m["quorlan_minor_alarms"], st.supplemental.minorAlarms);
    // Every bit of each kind is a sample of its own (a missing one is an error, not a 0).
    for (int bit = 0; bit < 16; ++bit)
        EXPECT_EQ(m.at("quorlan_alarm{kind=\"minor\",bit=\"" + std::to_string(bit) + "\",alarm=\"" +
                       AlarmLabel(false, bit) + "\"}"),
                  (st.supplemental.minorAlarms >> bit) & 1);
    for (const char* kind : {"minor", "critical"}) {
        int samples = 0;
        for (const auto& [name, value] : m)
            samples += name.rfind(std::string("quorlan_alarm{kind=\"") + kind + "\",bit=\"", 0) == 0;
        EXPECT_EQ(samples, 16) << kind;
    }
    EXPECT_EQ(m["quorlan_frequency_reference"], 1);
    EXPECT_GT(m["quorlan_satellites_used"], 0);
    EXPECT_EQ(m["quorlan_info{version=\"1.53\",device=\"COM1\"}"], 1);

    EXPECT_EQ(Get(metrics.address().port, "/nothing").status, 404);
    EXPECT_EQ(metrics.scrapes(), 2u);
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
