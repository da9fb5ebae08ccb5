// What the web page's live updates cost the headless monitor: 64 units fed
// a simulated receiver's stream at the full rate of a 115200-baud line, and
// 0 or 1 page attached to the event stream of every unit (a reader in a
// child process, as a browser would be). One iteration is one second of
// stream for every unit and one round of the stream's events.
// Counters: "core_percent", the share of one core the monitor takes in all;
// "page_core_percent", the share spent making and sending the events; the
// difference of core_percent between 1 and 0 pages is the page's extra;
// "kb_per_s", the stream's bytes a second.
//
//   bench_web_page [benchmark options]
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTcpServer>
#include <QTemporaryDir>
#include <arpa/inet.h>
#include <csignal>
#include <ctime>
#include <memory>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "headless/HeadlessMonitor.h"
#include "sim/SimReceiver.h"
#include "support/FakeTransport.h"

namespace {
constexpr size_t kTickBytes = 11520 / 10;
constexpr int kUnits = 64;

double CpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

const std::vector<uint8_t>& Stream()
{
    static const std::vector<uint8_t> bytes = [] {
        SimOptions o;
        SimReceiver sim(o);
        std::vector<uint8_t> out;
        while (out.size() < kTickBytes * 10 * 120) {
            sim.advance(1.0);
            const std::vector<uint8_t> b = sim.takeOutput();
            out.insert(out.end(), b.begin(), b.end());
        }
        return out;
    }();
    return bytes;
}

// A child process that reads the stream at `port` until it ends; only
// plain system calls after the fork.
pid_t StartReader(quint16 port)
{
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
            const char req[] = "GET /api/stream HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: text/event-stream\r\n\r\n";
            if (::write(fd, req, sizeof req - 1) == ssize_t(sizeof req - 1)) {
                char buf[65536];
                while (::read(fd, buf, sizeof buf) > 0) {
                }
            }
            _exit(0);
        }
        ::close(fd);
        usleep(10000);
    }
    _exit(1);
}

void BM_PageUpdatesOf64Units(benchmark::State& state)
{
    const bool page = state.range(0) > 0;
    const std::vector<uint8_t>& stream = Stream();
    QTemporaryDir dir;
    ManualClock clock;
    FakeSystemClock wall(1798588800000 + 3600000, &clock);
    std::vector<FakeTransport*> ports;
    std::vector<size_t> at;
    quint16 port = 0;
    {
        QTcpServer s;
        s.listen(QHostAddress::LocalHost, 0);
        port = s.serverPort();
    }
    MonitorConfig config;
    config.metrics = "127.0.0.1:" + std::to_string(port);
    config.logDir = dir.path().toStdString();
    for (int i = 0; i < kUnits; ++i) {
        UnitConfig c;
        c.name = "unit" + std::to_string(i);
        c.device = "/dev/fake" + std::to_string(i);
        config.units.push_back(c);
    }
    HeadlessMonitor monitor;
    monitor.report = nullptr;
    monitor.makeUnit = [&](const UnitConfig& u, const std::string& logDir, int days) {
        auto t = std::make_unique<FakeTransport>();
        ports.push_back(t.get());
        at.push_back(ports.size() * 997 % stream.size());
        return std::make_unique<MonitoredUnit>(u, logDir, days, clock, &wall, std::move(t));
    };
    std::string why;
    if (!monitor.start(config, &why)) {
        state.SkipWithError(why.c_str());
        return;
    }
    double publishCpu = 0;
    auto second = [&] {
        for (int tick = 0; tick < 10; ++tick) {
            clock.advance(100);
            for (size_t i = 0; i < ports.size(); ++i) {
                FakeTransport& p = *ports[i];
                for (size_t n = 0; n < kTickBytes; ++n) {
                    p.incoming.push_back(stream[at[i]]);
                    at[i] = (at[i] + 1) % stream.size();
                }
                p.written.clear();
            }
            monitor.step();
        }
        const double c0 = CpuSeconds();
        monitor.publish();
        QCoreApplication::processEvents();   // the events reach the socket
        publishCpu += CpuSeconds() - c0;
    };
    pid_t reader = 0;
    if (page) {
        reader = StartReader(port);
        for (int i = 0; i < 2000 && monitor.server().streamCount() == 0; ++i) {
            QCoreApplication::processEvents();
            usleep(1000);
        }
    }
    for (int s = 0; s < 30; ++s)
        second();
    const uint64_t streamsBefore = monitor.server().counters().streamsDropped;
    publishCpu = 0;
    const double cpu0 = CpuSeconds();
    int64_t seconds = 0;
    for (auto _ : state) {
        second();
        ++seconds;
    }
    const double cpu = CpuSeconds() - cpu0;
    const std::string events = monitor.streamEvents("/api/stream").value_or(std::string());
    state.counters["core_percent"] = 100.0 * cpu / double(seconds);
    state.counters["page_core_percent"] = 100.0 * publishCpu / double(seconds);
    state.counters["kb_per_s"] = page ? double(events.size()) / 1024.0 : 0.0;
    const bool attached = monitor.server().streamCount() == 1 &&
                          monitor.server().counters().streamsDropped == streamsBefore;
    monitor.stop();
    if (reader > 0) {
        ::kill(reader, SIGTERM);
        ::waitpid(reader, nullptr, 0);
    }
    if (page && !attached)
        state.SkipWithError("the page's stream was not attached throughout");
    if (monitor.unitCount() != 0 || ports.size() != size_t(kUnits))
        state.SkipWithError("not every unit was made");
}
BENCHMARK(BM_PageUpdatesOf64Units)->ArgName("pages")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
