// The headless monitor as a process (zelk-monitord) watching simulated
// receivers on pseudo-terminals: refusals of a bad configuration, SIGHUP,
// SIGTERM, a device that vanishes and comes back, and a unit whose logs
// cannot be written.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <sys/mount.h>
#include <unistd.h>

#include "sim/SimPtyServer.h"
#include "support/HttpGet.h"
#include "support/Spin.h"

namespace fs = std::filesystem;

namespace {
constexpr int kTimeoutMs = 20000;

std::string Slurp(const fs::path& p)
{
    std::ifstream f(p, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// A simulated receiver on its own pseudo-terminal, faster than real time
// unless asked (the simulator skips the time of a long stall of the test).
std::unique_ptr<SimPtyServer> Sim(const char* scenario = "normal", double speed = 4)
{
    SimOptions o;
    o.scenario = scenario;
    o.speed = speed;
    auto s = std::make_unique<SimPtyServer>(o);
    std::string why;
    EXPECT_TRUE(s->start(&why)) << why;
    return s;
}

// A loopback port free at the moment.
quint16 FreePort()
{
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

struct Monitord {
    explicit Monitord(const QStringList& args)
    {
        QObject::connect(&process, &QProcess::readyReadStandardError,
                         [this] { err += QString::fromUtf8(process.readAllStandardError()); });
        process.start(ZELK_MONITORD, args);
        process.waitForStarted();
    }
    ~Monitord()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
        }
    }
    // Waits for the line that names the HTTP port.
    bool listening()
    {
        static const QRegularExpression re("HTTP on 127\\.0\\.0\\.1:(\\d+)");
        if (!SpinEventLoop([&] { return re.match(err).hasMatch() || process.state() == QProcess::NotRunning; },
                           kTimeoutMs))
            return false;
        port = quint16(re.match(err).captured(1).toUInt());
        return port != 0;
    }
    QJsonObject unit(const std::string& name)
    {
        const HttpReply r = HttpGet(port, "/api/units/" + name);
        return r.status == 200 ? QJsonDocument::fromJson(QByteArray::fromStdString(r.body)).object() : QJsonObject();
    }
    bool up(const std::string& name)
    {
        return unit(name)["linkUp"].toBool();
    }
    void signal(int sig) { ::kill(pid_t(process.processId()), sig); }
    bool waitErr(const QString& text)
    {
        return SpinEventLoop([&] { return err.contains(text); }, kTimeoutMs);
    }

    QProcess process;
    QString err;
    quint16 port = 0;
};

struct Dir {
    QTemporaryDir tmp;
    quint16 port = FreePort();
    fs::path path() const { return fs::path(tmp.path().toStdString()); }
    fs::path logs() const { return path() / "logs"; }
    std::string config(const std::map<std::string, std::string>& units, const std::string& extra = "") const
    {
        const fs::path p = path() / "units.conf";
        std::ofstream f(p);
        f << "[monitor]\nmetrics = 127.0.0.1:" << port << "\nlog_dir = " << logs().string() << "\n";
        for (const auto& [name, device] : units)
            f << "\n[unit " << name << "]\ndevice = " << device << "\n";
        f << extra;
        return p.string();
    }
};

// Rows of a unit's data log of today (the file's name ends with the date).
int DataRows(const std::string& path)
{
    int n = -1;   // the header
    for (const char c : Slurp(path))
        n += c == '\n';
    return n;
}

// Seconds of week of the rows, in order.
std::vector<long> RowSeconds(const std::string& path)
{
    std::vector<long> out;
    std::stringstream ss(Slurp(path));
    std::string line;
    std::getline(ss, line);
    while (std::getline(ss, line)) {
        const size_t a = line.find(',');
        const size_t b = line.find(',', a + 1);
        if (a != std::string::npos && b != std::string::npos && b > a + 1)
            out.push_back(std::stol(line.substr(a + 1, b - a - 1)));
    }
    return out;
}
} // namespace

// A faulty file starts nothing: the line is named and no unit's log exists.
TEST(Monitord, RefusesABadConfigurationAtStartWithItsLine)
{
    auto sim = Sim();
    Dir d;
    const std::string path =
        d.config({{"a", sim->devicePath().toStdString()}}, "\n[unit b]\ndevice = /dev/ttyS0\nshare = 99999\n");
    Monitord m({"--config", QString::fromStdString(path)});
    ASSERT_TRUE(m.process.waitForFinished(kTimeoutMs));
    EXPECT_EQ(m.process.exitCode(), 1);
    m.err += QString::fromUtf8(m.process.readAllStandardError());
    EXPECT_TRUE(m.err.contains(QString::fromStdString(path) + ":10: share: ")) << m.err.toStdString();
    EXPECT_FALSE(fs::exists(d.logs()));
}

// SIGHUP: the added unit starts, the removed one stops with its logs
// complete, the kept one goes on in the same files; a faulty file then
// changes nothing and says why.
TEST(Monitord, SighupAddsRemovesAndKeeps)
{
    auto s1 = Sim(), s2 = Sim(), s3 = Sim();
    Dir d;
    const std::string dev1 = s1->devicePath().toStdString(), dev2 = s2->devicePath().toStdString(),
                      dev3 = s3->devicePath().toStdString();
    const std::string path = d.config({{"a", dev1}, {"b", dev2}});
    Monitord m({"--config", QString::fromStdString(path)});
    ASSERT_TRUE(m.listening()) << m.err.toStdString();
    ASSERT_TRUE(SpinEventLoop([&] { return m.up("a") && m.up("b"); }, kTimeoutMs));
    const std::string bLog = m.unit("b")["logs"].toObject()["data"].toObject()["path"].toString().toStdString();
    const std::string aLog = m.unit("a")["logs"].toObject()["data"].toObject()["path"].toString().toStdString();
    ASSERT_TRUE(SpinEventLoop([&] { return DataRows(bLog) >= 2; }, kTimeoutMs));

    d.config({{"b", dev2}, {"c", dev3}});
    m.signal(SIGHUP);
    ASSERT_TRUE(m.waitErr("started c")) << m.err.toStdString();
    EXPECT_TRUE(m.err.contains("stopped a"));
    EXPECT_FALSE(m.err.contains("restarted b"));
    ASSERT_TRUE(SpinEventLoop([&] { return m.up("c"); }, kTimeoutMs));
    EXPECT_TRUE(m.unit("a").isEmpty());
    EXPECT_EQ(m.unit("b")["logs"].toObject()["data"].toObject()["path"].toString().toStdString(), bLog);
    EXPECT_EQ(m.unit("b")["reconnects"].toDouble(), 0);
    // The stopped unit's log is complete and grows no more.
    const std::string aText = Slurp(aLog);
    EXPECT_TRUE(aText.size() > 2 && aText.substr(aText.size() - 2) == "\r\n");
    const int bRows = DataRows(bLog);
    ASSERT_TRUE(SpinEventLoop([&] { return DataRows(bLog) > bRows + 1; }, kTimeoutMs));
    EXPECT_EQ(Slurp(aLog), aText);

    // A faulty file: the running units go on and the line is said.
    std::ofstream(path, std::ios::app) << "\n[unit d]\nspeed = 9600\n";
    m.signal(SIGHUP);
    ASSERT_TRUE(m.waitErr("configuration not changed")) << m.err.toStdString();
    EXPECT_TRUE(m.err.contains(":12: unknown key \"speed\"")) << m.err.toStdString();
    const int cRows = DataRows(m.unit("c")["logs"].toObject()["data"].toObject()["path"].toString().toStdString());
    ASSERT_TRUE(SpinEventLoop(
        [&] {
            return DataRows(m.unit("c")["logs"].toObject()["data"].toObject()["path"].toString().toStdString()) >
                   cRows;
        },
        kTimeoutMs));
    EXPECT_TRUE(m.up("b"));
    EXPECT_TRUE(m.unit("d").isEmpty());
}

// SIGTERM: exit 0 within 2 s, every log complete (the last row whole, the
// port's closing in the events).
TEST(Monitord, SigtermClosesEveryLogAndExitsZero)
{
    auto s1 = Sim("holdover");
    Dir d;
    Monitord m({"--unit", "a=" + s1->devicePath(), "--metrics", QString::number(FreePort()), "--log-dir",
                QString::fromStdString(d.logs().string())});
    ASSERT_TRUE(m.listening()) << m.err.toStdString();
    ASSERT_TRUE(SpinEventLoop([&] { return m.up("a"); }, kTimeoutMs));
    const QJsonObject logs = m.unit("a")["logs"].toObject();
    const std::string data = logs["data"].toObject()["path"].toString().toStdString();
    const std::string events = logs["events"].toObject()["path"].toString().toStdString();
    ASSERT_TRUE(SpinEventLoop([&] { return DataRows(data) >= 3; }, kTimeoutMs));
    QElapsedTimer t;
    t.start();
    m.signal(SIGTERM);
    ASSERT_TRUE(m.process.waitForFinished(2000));
    EXPECT_LT(t.elapsed(), 2000);
    EXPECT_EQ(m.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(m.process.exitCode(), 0);
    const std::string text = Slurp(data);
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    const std::string ev = Slurp(events);
    ASSERT_FALSE(ev.empty());
    const std::string last = ev.substr(ev.rfind('\n', ev.size() - 2) + 1);
    EXPECT_NE(last.find("\"what\":\"Port\""), std::string::npos) << last;
    EXPECT_NE(last.find("closed"), std::string::npos) << last;
    EXPECT_GT(fs::file_size(logs["packets"].toObject()["path"].toString().toStdString()), 0u);
}

// A device that vanishes is tried again until it is back; the other unit's
// log has no gap meanwhile.
TEST(Monitord, AVanishedDeviceComesBackAndTheOthersGoOn)
{
    auto s1 = Sim("normal", 1), s2 = Sim("normal", 1);
    Dir d;
    const fs::path link = d.path() / "by-id-a";   // as /dev/serial/by-id names a device
    fs::create_symlink(s1->devicePath().toStdString(), link);
    Monitord m({"--config", QString::fromStdString(d.config({{"a", link.string()},
                                                               {"b", s2->devicePath().toStdString()}}))});
    ASSERT_TRUE(m.listening()) << m.err.toStdString();
    ASSERT_TRUE(SpinEventLoop([&] { return m.up("a") && m.up("b"); }, kTimeoutMs));
    const std::string bLog = m.unit("b")["logs"].toObject()["data"].toObject()["path"].toString().toStdString();

    ASSERT_TRUE(SpinEventLoop([&] { return RowSeconds(bLog).size() >= 2; }, kTimeoutMs));
    const size_t rowsBefore = RowSeconds(bLog).size();
    // The name leads nowhere while the device is gone: the freed
    // pseudo-terminal's number goes at once to the next one opened, maybe
    // another test's, whose bytes the retries would take.
    fs::remove(link);
    s1->stop();
    s1.reset();
    ASSERT_TRUE(SpinEventLoop([&] { return m.unit("a")["state"].toString() == "waiting"; }, kTimeoutMs));
    EXPECT_FALSE(m.unit("a")["lastError"].toString().isEmpty());
    // Gone for a while: the retries grow.
    ASSERT_TRUE(SpinEventLoop([&] { return m.unit("a")["reconnects"].toDouble() >= 2; }, kTimeoutMs));
    auto back = Sim("normal", 1);
    fs::remove(link);
    fs::create_symlink(back->devicePath().toStdString(), link);
    ASSERT_TRUE(SpinEventLoop([&] { return m.up("a"); }, 30000)) << m.err.toStdString();
    const std::string aEvents = m.unit("a")["logs"].toObject()["events"].toObject()["path"].toString().toStdString();
    EXPECT_NE(Slurp(aEvents).find("lost"), std::string::npos);

    // The other unit's rows before, during and after the outage, none missing.
    ASSERT_TRUE(SpinEventLoop([&] { return RowSeconds(bLog).size() > rowsBefore + 4; }, kTimeoutMs));
    const std::vector<long> tow = RowSeconds(bLog);
    for (size_t i = 1; i < tow.size(); ++i)
        EXPECT_EQ(tow[i], tow[i - 1] + 1) << "row " << i;
}

// A unit whose logs cannot be written: a metric and an event say so, the
// unit and the others run on.
TEST(Monitord, AFullDiskStopsOneUnitsLogsOnly)
{
    auto s1 = Sim(), s2 = Sim();
    Dir d;
    const fs::path aDir = d.logs() / "a";
    fs::create_directories(aDir);
    bool mounted = false;
    if (::geteuid() == 0) {
        // A tiny file system that fills at once.
        mounted = ::mount("tmpfs", aDir.c_str(), "tmpfs", 0, "size=8k") == 0;
        if (!mounted)
            GTEST_SKIP() << "cannot mount a small tmpfs here, and root writes to a read-only folder";
    } else {
        fs::permissions(aDir, fs::perms::owner_read | fs::perms::owner_exec);
    }
    struct Unmount {
        fs::path dir;
        bool on;
        ~Unmount()
        {
            if (on)
                ::umount2(dir.c_str(), MNT_DETACH);
        }
    } unmount{aDir, mounted};

    Monitord m({"--config", QString::fromStdString(d.config({{"a", s1->devicePath().toStdString()},
                                                               {"b", s2->devicePath().toStdString()}}))});
    ASSERT_TRUE(m.listening()) << m.err.toStdString();
    ASSERT_TRUE(SpinEventLoop(
        [&] {
            const HttpReply r = HttpGet(m.port, "/metrics");
            return r.body.find("quorlan_log_write_failing{unit=\"a\",device=\"" + s1->devicePath().toStdString() +
                               "\",log=\"packets\"} 1") != std::string::npos;
        },
        30000))
        << m.err.toStdString();
    EXPECT_TRUE(m.up("a"));
    EXPECT_TRUE(m.err.contains("a: cannot write the packets log")) << m.err.toStdString();
    const HttpReply r = HttpGet(m.port, "/metrics");
    EXPECT_NE(r.body.find("quorlan_log_write_failing{unit=\"b\",device=\"" + s2->devicePath().toStdString() +
                          "\",log=\"packets\"} 0"),
              std::string::npos);
    const std::string bLog = m.unit("b")["logs"].toObject()["data"].toObject()["path"].toString().toStdString();
    const int rows = DataRows(bLog);
    ASSERT_TRUE(SpinEventLoop([&] { return DataRows(bLog) > rows + 1; }, kTimeoutMs));
    EXPECT_EQ(HttpGet(m.port, "/healthz").body, "ok: 2 of 2 units up\n");
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
