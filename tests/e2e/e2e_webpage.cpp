// The web page's server side: its files with their policy and nothing
// beside them, the event streams within the metrics server's limits, and
// the headless monitor's history, events and streams of its units on a
// simulated receiver.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <cmath>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "display/StatusTexts.h"
#include "headless/HeadlessMonitor.h"
#include "logging/Alerts.h"
#include "logging/PlotHistory.h"
#include "logging/ReceiverEvents.h"
#include "share/MetricsPage.h"
#include "share/MetricsServer.h"
#include "share/WebPage.h"
#include "share/WebUnits.h"
#include "sim/SimPtyServer.h"
#include "stability/PlotStability.h"
#include "support/HttpGet.h"
#include "support/Spin.h"

namespace {
// A connection that sends one GET and keeps what comes back.
struct Client {
    Client(quint16 port, const std::string& path, qint64 readBuffer = 0)
    {
        s.setReadBufferSize(readBuffer);
        QObject::connect(&s, &QTcpSocket::readyRead, [this] {
            if (reading)
                got += s.readAll().toStdString();
        });
        s.connectToHost(QHostAddress::LocalHost, port);
        s.write(QByteArray::fromStdString("GET " + path + " HTTP/1.1\r\nHost: x\r\n\r\n"));
    }
    bool has(const std::string& text) const { return got.find(text) != std::string::npos; }
    bool closed() const { return s.state() == QAbstractSocket::UnconnectedState; }
    QTcpSocket s;
    std::string got;
    bool reading = true;
};

std::string Answer(quint16 port, const std::string& path)
{
    Client c(port, path);
    SpinEventLoop([&] { return c.closed(); }, 10000);
    return c.got;
}

quint16 FreePort()
{
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

ListenAddress Loopback()
{
    ListenAddress a;
    std::string why;
    EXPECT_TRUE(ParseListenAddress("127.0.0.1:" + std::to_string(FreePort()), a, why)) << why;
    return a;
}

QJsonObject JsonOf(const HttpReply& r)
{
    return QJsonDocument::fromJson(QByteArray::fromStdString(r.body)).object();
}
} // namespace

TEST(WebPage, FilesCarryTheirPolicyAndNothingElseIsServed)
{
    MetricsServer server([] { return std::string("m 1\n"); });
    AddWebPage(server, [](const std::string& name) { return name == "known"; });
    ASSERT_TRUE(server.start(Loopback()));
    const quint16 port = server.address().port;
    struct Case {
        const char* path;
        int status;
        const char* type;
    } cases[] = {
        {"/", 200, "text/html"},
        {"/unit/known", 200, "text/html"},
        {"/unit/%6Bnown", 200, "text/html"},
        {"/unit/unknown", 404, "text/plain"},
        {"/unit/", 404, "text/plain"},
        {"/web/cards.js", 200, "text/javascript"},
        {"/web/page.css", 200, "text/css"},
        {"/web/../index.html", 404, "text/plain"},
        {"/web/.hidden", 404, "text/plain"},
        {"/web/nothing.js", 404, "text/plain"},
        {"/web/", 404, "text/plain"},
        {"/metrics", 200, "text/plain"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const std::string a = Answer(port, c.path);
        EXPECT_EQ(a.substr(0, 12), "HTTP/1.1 " + std::to_string(c.status));
        EXPECT_NE(a.find(std::string("Content-Type: ") + c.type), std::string::npos) << a.substr(0, 300);
        EXPECT_NE(a.find("X-Content-Type-Options: nosniff"), std::string::npos);
        if (c.status == 200 && std::string(c.path) != "/metrics") {
            EXPECT_NE(a.find("Content-Security-Policy: default-src 'none'; script-src 'self';"), std::string::npos);
        }
    }
    // The pages load their scripts from files; none is written inline.
    for (const char* page : {"index.html", "unit.html"}) {
        const std::string html = WebPageFile(page).body;
        for (size_t at = html.find("<script"); at != std::string::npos; at = html.find("<script", at + 1))
            EXPECT_EQ(html.compare(at, 13, "<script src=\""), 0) << page;
    }
}

TEST(WebPage, ItsFilesStayUnder300KB)
{
    const size_t bytes = WebPageBytes();
    EXPECT_GT(bytes, 0u);
    EXPECT_LT(bytes, 300u * 1024);
}

TEST(WebPage, StreamsStayOpenWithinTheirCapAndAReaderThatFallsBehindIsClosed)
{
    MetricsServer server([] { return std::string("m 1\n"); });
    server.addStream("/s", [](const std::string& path) -> std::optional<std::string> {
        if (path == "/s/none")
            return std::nullopt;
        return "data: first " + path + "\n\n";
    }, true);
    server.setMaxStreams(2);
    server.setIdleTimeoutMs(100);
    ASSERT_TRUE(server.start(Loopback()));
    const quint16 port = server.address().port;

    Client a(port, "/s"), b(port, "/s/b");
    ASSERT_TRUE(SpinEventLoop([&] { return a.has("data: first /s\n\n") && b.has("data: first /s/b\n\n"); }, 10000));
    EXPECT_TRUE(a.has("Content-Type: text/event-stream"));
    EXPECT_EQ(server.streamCount(), 2);
    EXPECT_EQ(server.streamPaths(), (std::vector<std::string>{"/s", "/s/b"}));
    EXPECT_EQ(Answer(port, "/s/c").substr(0, 12), "HTTP/1.1 503");   // past the cap
    EXPECT_EQ(Answer(port, "/s/none").substr(0, 12), "HTTP/1.1 404");
    EXPECT_EQ(HttpGet(port, "/metrics").body, "m 1\n");              // a scrape still gets in

    // Past the idle time a stream that reads stays; each gets its own path's events.
    SpinEventLoop([] { return false; }, 400);
    server.sendToStreams("/s", "data: x\n\n");
    ASSERT_TRUE(SpinEventLoop([&] { return a.has("data: x\n\n"); }, 10000));
    EXPECT_FALSE(b.has("data: x"));
    EXPECT_FALSE(a.closed());

    // A reader that stops reading is closed once its backlog passes the limit.
    b.reading = false;
    b.s.setReadBufferSize(1);
    const std::string chunk = "data: " + std::string(64 * 1024, 'y') + "\n\n";
    ASSERT_TRUE(SpinEventLoop(
        [&] {
            server.sendToStreams("/s/b", chunk);
            return server.counters().streamsDropped > 0;
        },
        30000, 1));
    EXPECT_EQ(server.streamCount(), 1);
    EXPECT_FALSE(a.closed());

    // Streams hold half the connections at most, whatever their own cap.
    server.setMaxConnections(2);
    EXPECT_EQ(Answer(port, "/s/d").substr(0, 12), "HTTP/1.1 503");
}

TEST(WebPage, HeadlessMonitorServesHistoryEventsAndStreamsOfItsUnits)
{
    SimOptions o;
    SimPtyServer sim(o);
    std::string why;
    ASSERT_TRUE(sim.start(&why)) << why;
    QTemporaryDir dir;
    MonitorConfig config;
    config.metrics = "127.0.0.1:" + std::to_string(FreePort());
    config.logDir = dir.path().toStdString();
    UnitConfig a, b;
    a.name = "a";
    a.title = "<script>alert(1)</script> \"rack\" \u00e9";
    a.device = sim.devicePath().toStdString();
    b.name = "b";
    b.device = dir.filePath("absent").toStdString();
    config.units = {a, b};
    // The health light's thresholds from a desktop INI file: alarms not watched.
    config.alerts = dir.filePath("alerts.ini").toStdString();
    {
        std::ofstream f(config.alerts);
        f << "[Alerts]\nAlarms=0\n";
    }
    HeadlessMonitor monitor;
    monitor.report = nullptr;
    ASSERT_TRUE(monitor.start(config, &why)) << why;
    const quint16 port = monitor.server().address().port;

    QJsonObject h;
    ASSERT_TRUE(SpinEventLoop(
        [&] {
            h = JsonOf(HttpGet(port, "/api/history/a?seconds=60&points=20"));
            return h["samples"].toDouble() >= 3;
        },
        20000, 50));
    const QJsonArray pps = h["series"].toObject()["pps"].toArray();
    ASSERT_GE(pps.size(), 2);
    EXPECT_EQ(pps.size() % 2, 0);
    for (qsizetype i = 0; i < pps.size(); i += 2) {
        EXPECT_GE(pps[i].toDouble(), 0);
        EXPECT_LE(pps[i].toDouble(), 60);
    }
    EXPECT_EQ(h["seconds"].toDouble(), 60);
    EXPECT_EQ(JsonOf(HttpGet(port, "/api/history/b"))["samples"].toDouble(), 0);
    for (const char* bad : {"?seconds=0", "?seconds=86401", "?seconds=1h", "?points=0", "?points=4001"})
        EXPECT_EQ(HttpGet(port, std::string("/api/history/a") + bad).status, 400) << bad;
    EXPECT_EQ(HttpGet(port, "/api/history/nobody").status, 404);

    const QJsonArray events = JsonOf(HttpGet(port, "/api/events/a"))["events"].toArray();
    ASSERT_FALSE(events.isEmpty());
    EXPECT_GT(events[0].toObject()["number"].toDouble(), events.last().toObject()["number"].toDouble());
    EXPECT_EQ(HttpGet(port, "/api/events/nobody").status, 404);
    EXPECT_EQ(HttpGet(port, "/unit/a").status, 200);
    EXPECT_EQ(HttpGet(port, "/unit/nobody").status, 404);

    // The unit's fields, the health light's among them, as /api/units has them.
    const QJsonObject unit = JsonOf(HttpGet(port, "/api/units/a"));
    EXPECT_TRUE(unit["health"].toObject()["level"].isString());
    const QJsonArray reasons = unit["health"].toObject()["reasons"].toArray();
    for (const QJsonValue& alarm : unit["alarms"].toObject()["minorTexts"].toArray())
        EXPECT_FALSE(reasons.contains(alarm)) << alarm.toString().toStdString();
    MonitorConfig refused;
    EXPECT_FALSE(ParseMonitorConfig("[monitor]\nalerts = " + dir.filePath("none.ini").toStdString() + "\n", "f",
                                    refused, why));
    EXPECT_EQ(why.rfind("f:2: alerts", 0), 0u) << why;
    EXPECT_TRUE(unit["lastReport"].toObject()["discModeText"].isString());

    // The title is text of JSON, null for a unit without one; a new title
    // changes in place and the unit runs on.
    EXPECT_EQ(unit["title"].toString().toStdString(), a.title);
    EXPECT_NE(HttpGet(port, "/api/units/a").body.find("\"title\":\"<script>alert(1)</script> \\\"rack\\\""),
              std::string::npos);
    EXPECT_TRUE(JsonOf(HttpGet(port, "/api/units/b"))["title"].isNull());
    config.units[0].title = "Rack 3";
    EXPECT_EQ(monitor.apply(config).find("a\n"), std::string::npos);
    EXPECT_EQ(JsonOf(HttpGet(port, "/api/units/a"))["title"].toString(), "Rack 3");
    EXPECT_EQ(JsonOf(HttpGet(port, "/api/units/a"))["reconnects"].toDouble(), unit["reconnects"].toDouble());
    EXPECT_GE(JsonOf(HttpGet(port, "/api/units/a"))["packets"].toDouble(), unit["packets"].toDouble());

    // Each stream gets an event per unit of its path at once and every publish.
    Client all(port, "/api/stream"), one(port, "/api/stream/a");
    Client none(port, "/api/stream/nobody");
    auto count = [](const std::string& s, const char* what) {
        size_t n = 0;
        for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1))
            ++n;
        return n;
    };
    ASSERT_TRUE(SpinEventLoop([&] { return count(all.got, "data: {") >= 2 && count(one.got, "data: {") >= 1; },
                              10000));
    EXPECT_TRUE(SpinEventLoop([&] { return none.closed(); }, 10000));
    EXPECT_EQ(none.got.substr(0, 12), "HTTP/1.1 404");
    const size_t before = count(all.got, "data: {");
    monitor.publish();
    ASSERT_TRUE(SpinEventLoop([&] { return count(all.got, "data: {") >= before + 2; }, 10000));
    EXPECT_EQ(count(one.got, "\"name\":\"b\""), 0u);
    const size_t start = one.got.find("data: {");
    const QJsonObject first = QJsonDocument::fromJson(QByteArray::fromStdString(
        one.got.substr(start + 6, one.got.find("\n\n", start) - start - 6))).object();
    EXPECT_EQ(first["name"].toString(), "a");
}

TEST(WebPage, DesktopMonitorsOneUnitHasTheSameFields)
{
    struct Source : MetricsSource {
        const ReceiverState& receiverState() const override { return state; }
        LinkMetrics linkMetrics() const override { return link; }
        ReceiverState state;
        LinkMetrics link;
    } source;
    source.state.supplementalCount = 1;
    source.state.supplemental.discMode = 2;
    source.state.supplemental.criticalAlarms = 1u << 1;
    source.state.supplemental.ppsOffset = 12.5;
    source.link.linkUp = source.link.portOpen = true;
    source.link.device = "/dev/<b>x</b>";
    // A PPS offset of i^2 ns at second i: the overlapping Allan deviation at
    // tau is sqrt(2) ns/s times tau.
    PlotHistory history(100);
    for (int i = 0; i < 10; ++i)
        history.push({1798588800000 + i * 1000, float(i * i), 0, 2.5f, 40});
    // The plots window's model of the live statistics, as its Stability view holds it.
    PlotLiveStability stability(StabilityData::Phase, 100);
    stability.rebuild(history);
    ReceiverEvents events;
    events.portOpened("/dev/x");
    AlertVerdict verdict;
    verdict.health = Health::Red;
    verdict.reasons = {"why"};
    LinkWebUnit unit("receiver", source, history, events, [&] { return verdict; },
                     [&] { return stability.result(); });

    MetricsServer server([] { return std::string(); });
    WebUnits web(server, [&] { return std::vector<const WebUnit*>{&unit}; }, [] { return int64_t(0); });
    ASSERT_TRUE(server.start(Loopback()));
    const quint16 port = server.address().port;
    EXPECT_EQ(HttpGet(port, "/unit/receiver").status, 200);
    EXPECT_EQ(JsonOf(HttpGet(port, "/api/history/receiver?seconds=5"))["samples"].toDouble(), 6);
    EXPECT_EQ(JsonOf(HttpGet(port, "/api/events/receiver"))["events"].toArray().size(), 1);

    const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(
        web.streamEvents("/api/stream/receiver").value().substr(6))).object();
    EXPECT_EQ(o["name"].toString(), "receiver");
    EXPECT_EQ(o["device"].toString(), "/dev/<b>x</b>");
    EXPECT_EQ(o["state"].toString(), "up");
    EXPECT_EQ(o["health"].toObject()["level"].toString(), "red");
    EXPECT_EQ(o["health"].toObject()["reasons"].toArray().at(0).toString(), "why");
    EXPECT_EQ(o["lastReport"].toObject()["discModeText"].toString().toStdString(), DiscModeText(2));
    EXPECT_EQ(o["lastReport"].toObject()["ppsOffsetNs"].toDouble(), 12.5);
    EXPECT_EQ(o["alarms"].toObject()["criticalTexts"].toArray().at(0).toString().toStdString(), CriticalAlarmName(1));
    EXPECT_TRUE(o["title"].isNull());
    const QJsonObject adev = o["allanDeviation"].toObject();
    // The model's averaging times over its window; those ten samples do not reach are null.
    EXPECT_EQ(adev.keys(), (QStringList{"1", "16", "2", "32", "4", "8"}));
    for (const char* tau : {"1", "2", "4"})
        EXPECT_NEAR(adev[tau].toDouble(), std::sqrt(2.0) * 1e-9 * std::atof(tau), 1e-15) << tau;
    for (const char* tau : {"8", "16", "32"})
        EXPECT_TRUE(adev[tau].isNull()) << tau;
    EXPECT_FALSE(web.streamEvents("/api/stream/other").has_value());
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
