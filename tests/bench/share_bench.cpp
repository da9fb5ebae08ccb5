// What sharing the receiver costs the monitor: one main tick's worth of
// bytes at 115200 baud (1152 bytes every 100 ms) handed to 8 clients on the
// loopback address, with the event loop that sends them. The clients run in
// a second process (this program started with --clients), so only the
// monitor's side is timed. "core_percent" is the share of one core that
// ten such ticks a second take.
//
//   share_bench [benchmark options]
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QProcess>
#include <QTcpSocket>
#include <QThread>
#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

#include "GuiBenchMain.h"
#include "share/StreamShareServer.h"

namespace {
constexpr int kClients = 8;
constexpr size_t kTickBytes = 11520 / 10;   // 115200 baud, 10 bits a byte, 10 ticks a second

void BM_ShareTickToEightClients(benchmark::State& state)
{
    StreamShareServer server;
    if (!server.start({"127.0.0.1", 0}, false)) {
        state.SkipWithError("cannot listen");
        return;
    }
    QProcess clients;
    clients.start(QCoreApplication::applicationFilePath(),
                  {"--clients", QString::number(kClients), QString::number(server.address().port)});
    for (int i = 0; i < 500 && server.clientCount() < kClients; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
    if (server.clientCount() < kClients) {
        state.SkipWithError("the clients did not connect");
        return;
    }
    std::vector<uint8_t> block(kTickBytes, 0x41);
    const std::clock_t cpu0 = std::clock();
    for (auto _ : state) {
        server.onRawBlock(block.data(), block.size());
        QCoreApplication::processEvents();
    }
    state.counters["clients"] = server.clientCount();
    state.counters["dropped"] = double(server.counters().clientsDropped);
    // CPU time of this process per tick times ten ticks a second, in percent of one core.
    const double cpuPerTick = double(std::clock() - cpu0) / CLOCKS_PER_SEC / double(state.iterations());
    state.counters["core_percent"] = cpuPerTick * 10 * 100;
    server.stop();
    clients.waitForFinished(5000);
}
BENCHMARK(BM_ShareTickToEightClients)->Unit(benchmark::kMicrosecond);

// The client process: connects and reads until the server closes.
int RunClients(int count, quint16 port)
{
    std::vector<std::unique_ptr<QTcpSocket>> sockets;
    int open = 0;
    for (int i = 0; i < count; ++i) {
        auto s = std::make_unique<QTcpSocket>();
        QTcpSocket* raw = s.get();
        QObject::connect(raw, &QTcpSocket::readyRead, [raw] { raw->readAll(); });
        QObject::connect(raw, &QTcpSocket::disconnected, [&open] {
            if (--open == 0)
                QCoreApplication::quit();
        });
        s->connectToHost(QHostAddress::LocalHost, port);
        ++open;
        sockets.push_back(std::move(s));
    }
    return QCoreApplication::exec();
}
} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--clients") == 0) {
        QCoreApplication app(argc, argv);
        return RunClients(std::atoi(argv[2]), quint16(std::atoi(argv[3])));
    }
    return RunGuiBenchmarks(argc, argv);
}
