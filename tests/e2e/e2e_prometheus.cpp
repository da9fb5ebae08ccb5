// The real Prometheus server scraping zelk-monitord, which watches three
// simulated receivers (normal, holdover, antenna open): the target is up,
// every unit's figures arrive, the holdover alert of the shipped rules
// becomes pending, and every query of the shipped dashboard runs.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QUrl>
#include <algorithm>
#include <csignal>
#include <fstream>
#include <memory>
#include <set>
#include <string>

#include "sim/SimPtyServer.h"
#include "support/HttpGet.h"
#include "support/Spin.h"

namespace {
quint16 FreePort()
{
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

// A process stopped by its PID at the end.
struct Process {
    Process(const QString& program, const QStringList& args)
    {
        p.setProcessChannelMode(QProcess::MergedChannels);
        QObject::connect(&p, &QProcess::readyRead, [this] { out += QString::fromUtf8(p.readAll()); });
        p.start(program, args);
        p.waitForStarted();
    }
    ~Process()
    {
        if (p.state() == QProcess::NotRunning)
            return;
        ::kill(pid_t(p.processId()), SIGTERM);
        if (!p.waitForFinished(5000)) {
            p.kill();
            p.waitForFinished();
        }
    }
    QProcess p;
    QString out;
};

// The vector of an instant query, or an error.
struct Query {
    bool ok = false;
    std::string error;
    QJsonArray result;
};

Query Ask(quint16 port, const QString& promql)
{
    const HttpReply r = HttpGet(port, "/api/v1/query?query=" + QUrl::toPercentEncoding(promql).toStdString());
    Query q;
    const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(r.body)).object();
    q.ok = r.status == 200 && o["status"].toString() == "success";
    q.error = r.body;
    q.result = o["data"].toObject()["result"].toArray();
    return q;
}

std::set<QString> Units(const QJsonArray& result)
{
    std::set<QString> out;
    for (const QJsonValue& v : result)
        out.insert(v.toObject()["metric"].toObject()["unit"].toString());
    return out;
}
} // namespace

TEST(Prometheus, ScrapesTheHeadlessMonitorAndRunsTheShippedRulesAndDashboard)
{
    if (QString(PROMETHEUS).isEmpty())
        GTEST_SKIP() << "prometheus is not installed (scripts/setup installs it)";
    std::vector<std::unique_ptr<SimPtyServer>> sims;
    const char* scenarios[] = {"normal", "holdover", "antenna-open"};
    const char* names[] = {"normal", "hold", "ant"};
    QTemporaryDir dir;
    const std::string config = dir.filePath("units.conf").toStdString();
    const quint16 metricsPort = FreePort();
    {
        std::ofstream f(config);
        f << "[monitor]\nmetrics = 127.0.0.1:" << metricsPort << "\nlog_dir = " << dir.filePath("logs").toStdString()
          << "\n";
        for (int i = 0; i < 3; ++i) {
            SimOptions o;
            o.scenario = scenarios[i];
            sims.push_back(std::make_unique<SimPtyServer>(o));
            std::string why;
            ASSERT_TRUE(sims.back()->start(&why)) << why;
            f << "[unit " << names[i] << "]\ndevice = " << sims.back()->devicePath().toStdString() << "\n";
        }
    }
    Process monitord(ZELK_MONITORD, {"--config", QString::fromStdString(config)});
    ASSERT_TRUE(SpinEventLoop([&] { return HttpGet(metricsPort, "/healthz", 500).status == 200; }, 10000))
        << monitord.out.toStdString();

    const quint16 promPort = FreePort();
    const QString promConfig = dir.filePath("prometheus.yml");
    {
        std::ofstream f(promConfig.toStdString());
        f << "global:\n  scrape_interval: 1s\n  evaluation_interval: 1s\n"
          << "rule_files:\n  - " << PROMETHEUS_RULES << "\n"
          << "scrape_configs:\n  - job_name: zelk-monitord\n    static_configs:\n      - targets: [\"127.0.0.1:"
          << metricsPort << "\"]\n";
    }
    Process prometheus(PROMETHEUS, {"--config.file=" + promConfig, "--storage.tsdb.path=" + dir.filePath("tsdb"),
                                    "--web.listen-address=127.0.0.1:" + QString::number(promPort)});

    const std::set<QString> all = {"normal", "hold", "ant"};
    auto holds = [&](const char* promql, const std::set<QString>& units) {
        const Query q = Ask(promPort, promql);
        return q.ok && Units(q.result) == units;
    };
    // Soon after its start (the deadline is for a starved machine).
    ASSERT_TRUE(SpinEventLoop(
        [&] {
            return Ask(promPort, "up{job=\"zelk-monitord\"} == 1").result.size() == 1 &&
                   holds("quorlan_link_up == 1", all) && holds("quorlan_packets_received_total > 0", all) &&
                   holds("quorlan_holdover == 1", {"hold"}) &&
                   holds("ALERTS{alertname=\"QuorlanUnitHoldover\",alertstate=~\"pending|firing\"}", {"hold"});
        },
        120000, 200))
        << prometheus.out.toStdString() << monitord.out.toStdString();
    // Each receiver's seconds once every unit was up: the monitor holds at
    // least as many samples of each from then on. (A loaded machine runs the
    // simulators behind the wall clock, so real time would count too many.)
    std::vector<uint64_t> upAt;
    for (const auto& sim : sims)
        upAt.push_back(sim->receiver().status().elapsed);
    auto samples = [&] {
        uint64_t n = UINT64_MAX;
        for (size_t i = 0; i < sims.size(); ++i)
            n = std::min(n, sims[i]->receiver().status().elapsed - upAt[i]);
        return double(n);
    };
    EXPECT_TRUE(holds("quorlan_alarm{alarm=\"antenna_open\"} == 1", {"ant"}));

    // Every query of the dashboard, its variables as Grafana puts them.
    QFile file(GRAFANA_DASHBOARD);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject dash = QJsonDocument::fromJson(file.readAll()).object();
    const double seconds = samples();
    int queries = 0;
    for (const QJsonValue& panel : dash["panels"].toArray())
        for (const QJsonValue& target : panel.toObject()["targets"].toArray()) {
            QString expr = target.toObject()["expr"].toString();
            expr.replace("$unit", "normal|hold|ant").replace("$__rate_interval", "4s");
            const Query q = Ask(promPort, expr);
            ++queries;
            EXPECT_TRUE(q.ok) << expr.toStdString() << ": " << q.error;
            // The Allan deviation at tau needs 2 tau + 1 seconds of samples.
            static const QRegularExpression tau("tau=\"(\\d+)\"");
            const auto m = tau.match(expr);
            if (m.hasMatch() && 2 * m.captured(1).toDouble() + 1 > seconds)
                continue;
            // A rate needs two scrapes within its interval: asked again
            // until a scrape comes on time.
            EXPECT_TRUE(SpinEventLoop([&] { return !Ask(promPort, expr).result.isEmpty(); }, 60000, 200))
                << panel.toObject()["title"].toString().toStdString() << ": " << expr.toStdString();
        }
    EXPECT_GE(queries, 12);
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
