// The time service end to end: the whole monitor on the simulated receiver
// following the machine's clock, read by the real time daemon through the
// shared-memory reference clock, by a client built on the GPS daemon's
// client library, and by raw sockets that misbehave.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <cmath>
#include <csignal>
#include <ctime>
#include <sstream>
#include <algorithm>
#include <memory>
#include <string>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include "sim/SimPtyServer.h"
#include "support/RunningProgram.h"
#include "support/Spin.h"
#include "timeservice/TimeService.h"
#include "timeservice/TimeServiceWindow.h"
#include "zelk/RouteTable.h"
#include "zelk/ZelkLink.h"

namespace {

// A unit of this run's own, removed at the end.
struct TestUnit {
    TestUnit() : unit(20 + int(getpid() % 200)) { remove(); }
    ~TestUnit() { remove(); }
    void remove() const
    {
        const int id = shmget(key_t(kNtpShmKeyBase + unit), 0, 0);
        if (id >= 0)
            shmctl(id, IPC_RMID, nullptr);
    }
    int unit;
};

std::string Find(const char* program)
{
    const QString found = QStandardPaths::findExecutable(program);
    if (!found.isEmpty())
        return found.toStdString();
    return QStandardPaths::findExecutable(program, {"/usr/sbin", "/sbin", "/usr/local/sbin"}).toStdString();
}

// "-63ns", "+405us", "-12ms", "+1.5s" in seconds; NaN when it is not one.
double OffsetSeconds(const std::string& text)
{
    size_t end = 0;
    double v = 0;
    try {
        v = std::stod(text, &end);
    } catch (...) {
        return NAN;
    }
    const std::string unit = text.substr(end);
    if (unit == "ns")
        return v * 1e-9;
    if (unit == "us")
        return v * 1e-6;
    if (unit == "ms")
        return v * 1e-3;
    if (unit == "s")
        return v;
    return NAN;
}

// A line-collecting client of the position server.
struct JsonClient {
    explicit JsonClient(quint16 port, bool reads = true)
    {
        if (!reads)
            socket.setReadBufferSize(1);
        QObject::connect(&socket, &QTcpSocket::readyRead, [this, reads] {
            if (reads)
                received += socket.readAll().toStdString();
        });
        QObject::connect(&socket, &QTcpSocket::disconnected, [this] { closed = true; });
        socket.connectToHost(QHostAddress::LocalHost, port);
    }
    int count(const std::string& what) const
    {
        int n = 0;
        for (size_t at = received.find(what); at != std::string::npos; at = received.find(what, at + 1))
            ++n;
        return n;
    }
    QTcpSocket socket;
    std::string received;
    bool closed = false;
};

// The TPV lines a client received, whole, in order. Every TPV counts,
// with or without a time (a receiver without a fix yet sends none).
std::vector<std::string> TpvLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("{\"class\":\"TPV\"", 0) == 0)
            lines.push_back(line);
    return lines;
}
} // namespace

TEST(TimeServiceE2E, TheTimeDaemonTakesTheMonitorsSamples)
{
    const std::string chronyd = Find("chronyd"), chronyc = Find("chronyc");
    if (chronyd.empty() || chronyc.empty())
        GTEST_SKIP() << "chronyd is not installed";
    TestUnit u;
    RunningProgram p({"--simulate", "--wall-clock", "--scenario", "timing", "--ntp-shm", std::to_string(u.unit)});
    ASSERT_TRUE(p.started);
    TimeService& service = p.app->timeService().service();
    ASSERT_TRUE(service.shm().isOpen());
    // The monitor first, as the README says: its first sample once the
    // simulated receiver has its time.
    ASSERT_TRUE(SpinEventLoop([&] { return service.samplesWritten() > 0; }, 120000, 20))
        << TimeTrustText(service.samples().lastTrust());

    // The daemon's files in a directory only its user may enter; it never
    // touches the clock (-x), listens on no network port, and answers
    // chronyc on a socket of its own.
    QTemporaryDir dir;
    ASSERT_TRUE(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    const std::string d = dir.path().toStdString();
    const std::string socketPath = d + "/chronyd.sock";
    QFile conf(dir.filePath("chrony.conf"));
    ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
    conf.write(("port 0\ncmdport 0\nbindcmdaddress " + socketPath + "\npidfile " + d + "/chronyd.pid\n" +
                "refclock SHM " + std::to_string(u.unit) + " refid ZELK poll 0 filter 1\n").c_str());
    conf.close();
    QStringList args{"-x", "-d", "-f", conf.fileName()};
    if (geteuid() == 0)
        args << "-u" << "root";
    else
        args << "-U" << "-u" << QString::fromLocal8Bit(qgetenv("USER"));
    QProcess daemon;
    daemon.setProcessChannelMode(QProcess::MergedChannels);
    daemon.start(QString::fromStdString(chronyd), args);
    ASSERT_TRUE(daemon.waitForStarted(50000));
    const qint64 pid = daemon.processId();

    std::string stats, line;
    auto sourceLine = [&] {
        QProcess c;
        c.start(QString::fromStdString(chronyc), {"-h", QString::fromStdString(socketPath), "sourcestats"});
        c.waitForFinished(5000);
        stats = c.readAllStandardOutput().toStdString();
        const size_t at = stats.find("\nZELK");
        line = at == std::string::npos ? std::string() : stats.substr(at + 1, stats.find('\n', at + 1) - at - 1);
        return line;
    };
    int samples = 0;
    double offset = NAN;
    SpinEventLoop([&] {
        char name[32], span[32], freq[32], skew[32], off[32], dev[32];
        int np = 0, nr = 0;
        if (!sourceLine().empty() &&
            std::sscanf(line.c_str(), "%31s %d %d %31s %31s %31s %31s %31s", name, &np, &nr, span, freq, skew, off, dev) == 8) {
            samples = np;
            offset = OffsetSeconds(off);
        }
        return samples >= 4;
    }, 120000, 500);
    // Stopped by its own id.
    ::kill(pid_t(pid), SIGTERM);
    daemon.waitForFinished(5000);
    EXPECT_GE(samples, 4) << stats << daemon.readAll().toStdString();
    EXPECT_LT(std::fabs(offset), 0.1) << line;
}

TEST(TimeServiceE2E, AClientOfTheGpsDaemonsLibraryReadsFixesAndSatellites)
{
#ifndef GPS_CLIENT_PROBE
    GTEST_SKIP() << "the GPS daemon's client library is not installed";
#else
    RunningProgram p({"--simulate", "--wall-clock", "--scenario", "holdover"});
    ASSERT_TRUE(p.started);
    TimeService& service = p.app->timeService().service();
    TimeServiceSettings s = service.settings();
    s.jsonEnabled = true;
    s.jsonWhere = ListenAddress{"127.0.0.1", 0};
    std::string why;
    ASSERT_TRUE(service.apply(s, &why)) << why;
    const quint16 port = service.json().address().port;
    ASSERT_NE(port, 0);

    QProcess client;
    const std::time_t started = std::time(nullptr);
    client.start(GPS_CLIENT_PROBE, {"127.0.0.1", QString::number(port), "3"});
    ASSERT_TRUE(client.waitForStarted(50000));
    ASSERT_TRUE(SpinEventLoop([&] { return client.state() == QProcess::NotRunning; }, 90000, 20));
    const std::time_t ended = std::time(nullptr);
    const std::string out = client.readAllStandardOutput().toStdString();
    EXPECT_EQ(client.exitCode(), 0) << out << client.readAllStandardError().toStdString();

    // Each fix is the simulator's second (it follows this machine's clock)
    // at the simulator's position.
    const SimStatus& sim = p.app->simulator()->receiver().status();
    int fixes = 0, skies = 0;
    std::istringstream lines(out);
    for (std::string l; std::getline(lines, l);) {
        long long t = 0;
        double lat = 0, lon = 0, alt = 0;
        int visible = 0, used = 0;
        if (std::sscanf(l.c_str(), "FIX %lld %lf %lf %lf", &t, &lat, &lon, &alt) == 4) {
            ++fixes;
            // Within a few seconds of the machine's clock while the client
            // ran (a starved client runs long).
            EXPECT_GE(t, started - 5) << l;
            EXPECT_LE(t, ended + 5) << l;
            EXPECT_NEAR(lat, sim.latitude * kRadToDeg, 1e-6) << l;
            EXPECT_NEAR(lon, sim.longitude * kRadToDeg, 1e-6) << l;
            EXPECT_NEAR(alt, sim.altitude, 0.01) << l;
        } else if (std::sscanf(l.c_str(), "SKY %d %d", &visible, &used) == 2) {
            ++skies;
            int tracked = 0;
            for (int k = 0; k < sim.satCount && k < kSimMaxSatellites; ++k)
                tracked += sim.sats[k].tracked;
            EXPECT_GT(visible, 0);
            EXPECT_LE(visible, 12);
            EXPECT_LE(used, visible);
        }
    }
    EXPECT_GE(fixes, 3) << out;
    EXPECT_GE(skies, 1) << out;
#endif
}

TEST(TimeServiceE2E, BadClientsTheCapAndAStalledReaderCostTheOthersNothing)
{
    RunningProgram p({"--simulate", "--wall-clock", "--scenario", "holdover"});
    ASSERT_TRUE(p.started);
    TimeService& service = p.app->timeService().service();
    TimeServiceSettings s = service.settings();
    s.jsonEnabled = true;
    s.jsonWhere = ListenAddress{"127.0.0.1", 0};
    s.jsonMaxClients = 8;
    std::string why;
    ASSERT_TRUE(service.apply(s, &why)) << why;
    GpsJsonServer& server = service.json();
    const quint16 port = server.address().port;

    // The TPVs the server sends the good client, in the order it sends them:
    // one a second from the moment it watches (this subscriber runs after
    // the server's own, on the same report), and every repeat below.
    ZelkLink& link = p.app->link();
    std::vector<std::string> sentToGood;
    Subscription seconds = link.routes().subscribe<SupplementalTiming>(ZelkRoute::SupplementalTiming,
        [&](const SupplementalTiming&) {
            if (server.watcherCount() >= 1 && !link.session().mainLent())
                sentToGood.push_back(GpsJsonTpv(link.mainPort().deviceName, server.fix()));
        });
    JsonClient good(port);
    ASSERT_TRUE(SpinEventLoop([&] { return good.count("\"class\":\"VERSION\"") == 1; }, 50000));
    good.socket.write("?WATCH={\"enable\":true,\"json\":true};\n");
    ASSERT_TRUE(SpinEventLoop([&] { return server.watcherCount() == 1; }, 50000));
    // One that watches and never reads.
    JsonClient stalled(port, false);
    ASSERT_TRUE(SpinEventLoop([&] { return server.clientCount() == 2; }, 50000));
    stalled.socket.write("?WATCH={\"enable\":true,\"json\":true};\n");

    // Malformed and unknown requests get the protocol's error and keep
    // their connection; an oversized or endless line closes it.
    JsonClient junk(port);
    junk.socket.write("?FOO;\nhello\n?WATCH={\"enable\":1};\n?VERSION;\n");
    ASSERT_TRUE(SpinEventLoop([&] { return junk.count("\"class\":\"ERROR\"") == 3 && junk.count("VERSION") == 2; }, 50000))
        << junk.received;
    EXPECT_FALSE(junk.closed);
    JsonClient oversized(port), endless(port);
    oversized.socket.write(("?WATCH={\"x\":\"" + std::string(200, 'y') + "\"};\n").c_str());
    for (int i = 0; i < 4; ++i)
        endless.socket.write(std::string(1000, 'z').c_str());
    ASSERT_TRUE(SpinEventLoop([&] { return oversized.closed && endless.closed; }, 50000));

    // Clients up to the cap come and go; one more is told no and closed.
    std::vector<std::unique_ptr<JsonClient>> many;
    for (int round = 0; round < 2; ++round) {
        many.clear();
        ASSERT_TRUE(SpinEventLoop([&] { return server.clientCount() == 3; }, 50000)) << server.clientCount();
        for (int i = server.clientCount(); i < 8; ++i)
            many.push_back(std::make_unique<JsonClient>(port));
        ASSERT_TRUE(SpinEventLoop([&] { return server.clientCount() == 8; }, 50000));
        JsonClient extra(port);
        ASSERT_TRUE(SpinEventLoop([&] { return extra.closed; }, 50000));
        EXPECT_NE(extra.received.find("too many clients"), std::string::npos) << extra.received;
    }
    many.clear();
    ASSERT_TRUE(SpinEventLoop([&] { return server.clientCount() == 3; }, 50000));

    // The stalled client is dropped as a whole once its queue is full; the
    // good one stays and receives every line, in order, through the burst
    // and the seconds after it. The second's report is repeated to fill the
    // stalled client's queue and the system's buffers in seconds, not hours.
    size_t repeats = 0;
    while (server.clientCount() == 3 && repeats < 50000) {
        server.sendSecond();
        sentToGood.push_back(GpsJsonTpv(link.mainPort().deviceName, server.fix()));
        if (++repeats % 10 == 0)
            SpinEventLoop([] { return false; }, 1, 1);
    }
    EXPECT_EQ(server.clientCount(), 2) << repeats;
    EXPECT_GE(server.counters().clientsDropped, 3u);
    const size_t burst = sentToGood.size();
    ASSERT_TRUE(SpinEventLoop([&] { return sentToGood.size() >= burst + 3 && TpvLines(good.received).size() >= sentToGood.size(); }, 100000))
        << TpvLines(good.received).size() << " of " << sentToGood.size();
    const std::vector<std::string> received = TpvLines(good.received);
    ASSERT_EQ(received.size(), sentToGood.size()) << repeats;
    for (size_t i = 0; i < received.size(); ++i)
        ASSERT_EQ(received[i], sentToGood[i].substr(0, sentToGood[i].find('\n'))) << i;
    EXPECT_FALSE(good.closed);
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
