// zelk-monitord: the headless monitor. Watches the units of a configuration
// file (--config FILE) or of --unit NAME=DEVICE, each on its own port with
// its own logs, and serves /metrics, /healthz, /api/units and the web page
// of the units over HTTP.
// SIGHUP rereads the file; SIGTERM and SIGINT close every log and exit 0.
// Needs no display: Qt Core, Network and SerialPort only.
#include <QCoreApplication>
#include "platform/Version.h"
#include <QSocketNotifier>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

#ifdef QUORLAN_SYSTEMD
#include <systemd/sd-daemon.h>
#endif

#include "headless/HeadlessMonitor.h"
#include "share/ListenAddress.h"

namespace {
int g_signalPipe[2] = {-1, -1};

extern "C" void OnSignal(int sig)
{
    const char c = char(sig);
    [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &c, 1);
}

void Usage(FILE* to)
{
    std::fprintf(to,
                 "usage: zelk-monitord [--config FILE] [--unit NAME=DEVICE]... [--metrics [ADDR:]PORT]\n"
                 "                     [--log-dir DIR] [--retention-days N] [--check] [--help] [--version]\n"
                 "  --config FILE        units, one [unit NAME] section each (device, baud,\n"
                 "                       data_bits, parity, stop_bits, logs, share, time_service,\n"
                 "                       title: the web page's heading of the unit),\n"
                 "                       and a [monitor] section (metrics, log_dir, retention_days,\n"
                 "                       alerts: an INI file with the health light's thresholds)\n"
                 "  --unit NAME=DEVICE   one more unit at 9600 8-N-1 with every log\n"
                 "                       (a serial path, /dev/serial/by-id/..., tcp://host:port)\n"
                 "  --metrics [ADDR:]PORT  the HTTP server (default 127.0.0.1:9464; loopback\n"
                 "                       unless an address is given)\n"
                 "  --log-dir DIR        the logs, a folder per unit (default: the working directory)\n"
                 "  --retention-days N   logs older than N days are removed (default 30)\n"
                 "  --check              read the configuration, say what is wrong, and exit\n"
                 "SIGHUP rereads the file: added units start, removed ones stop, unchanged ones\n"
                 "go on. SIGTERM closes every log and exits.\n");
}

void Notify(const char* what)
{
#ifdef QUORLAN_SYSTEMD
    sd_notify(0, what);
#else
    (void)what;
#endif
}

struct Options {
    std::string configPath;
    MonitorConfig extra;   // from --unit, --metrics, --log-dir, --retention-days
    bool metricsGiven = false, logDirGiven = false, retentionGiven = false;
    bool check = false;
};

// The file's configuration with the command line's over it.
bool Load(const Options& o, MonitorConfig& out, std::string& error)
{
    MonitorConfig c;
    if (!o.configPath.empty() && !ReadMonitorConfig(o.configPath, c, error))
        return false;
    if (o.metricsGiven)
        c.metrics = o.extra.metrics;
    if (o.logDirGiven)
        c.logDir = o.extra.logDir;
    if (o.retentionGiven)
        c.retentionDays = o.extra.retentionDays;
    for (const UnitConfig& u : o.extra.units)
        if (!AddUnit(c, u, error))
            return false;
    if (c.units.empty()) {
        error = "no units: give --config FILE or --unit NAME=DEVICE";
        return false;
    }
    out = std::move(c);
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&](std::string& to) {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "zelk-monitord: %s needs a value\n", a.c_str());
                std::exit(2);
            }
            to = argv[++i];
        };
        std::string v, why;
        if (a == "--help" || a == "-h") {
            Usage(stdout);
            return 0;
        } else if (a == "--version") {
            std::puts(QuorlanVersionLine("zelk-monitord").c_str());
            return 0;
        } else if (a == "--config") {
            value(o.configPath);
        } else if (a == "--unit") {
            value(v);
            UnitConfig u;
            if (!ParseUnitArgument(v, u, why) || !AddUnit(o.extra, u, why)) {
                std::fprintf(stderr, "zelk-monitord: %s\n", why.c_str());
                return 2;
            }
        } else if (a == "--metrics") {
            value(v);
            ListenAddress where;
            if (!ParseListenAddress(v, where, why)) {
                std::fprintf(stderr, "zelk-monitord: --metrics: %s\n", why.c_str());
                return 2;
            }
            o.extra.metrics = v;
            o.metricsGiven = true;
        } else if (a == "--log-dir") {
            value(o.extra.logDir);
            o.logDirGiven = true;
        } else if (a == "--retention-days") {
            value(v);
            char* end = nullptr;
            const long n = std::strtol(v.c_str(), &end, 10);
            if (v.empty() || *end || n < 1 || n > 36500) {
                std::fprintf(stderr, "zelk-monitord: --retention-days \"%s\" is not 1 to 36500\n", v.c_str());
                return 2;
            }
            o.extra.retentionDays = int(n);
            o.retentionGiven = true;
        } else if (a == "--check") {
            o.check = true;
        } else {
            std::fprintf(stderr, "zelk-monitord: unknown option %s\n", a.c_str());
            Usage(stderr);
            return 2;
        }
    }

    MonitorConfig config;
    std::string error;
    if (!Load(o, config, error)) {
        std::fprintf(stderr, "zelk-monitord: %s\n", error.c_str());
        return 1;
    }
    if (o.check) {
        std::printf("%zu units\n", config.units.size());
        return 0;
    }

    QCoreApplication app(argc, argv);
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_signalPipe) != 0) {
        std::perror("zelk-monitord: socketpair");
        return 1;
    }
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (const int sig : {SIGHUP, SIGTERM, SIGINT})
        sigaction(sig, &sa, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    HeadlessMonitor monitor;
    if (!monitor.start(config, &error)) {
        std::fprintf(stderr, "zelk-monitord: %s\n", error.c_str());
        return 1;
    }
    std::fprintf(stderr, "zelk-monitord: %zu units, HTTP on %s\n", monitor.unitCount(),
                 FormatListenAddress(monitor.server().address()).c_str());

    QSocketNotifier notifier(g_signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &app, [&] {
        char sig = 0;
        while (::read(g_signalPipe[0], &sig, 1) == 1) {
            if (sig == SIGHUP) {
                Notify("RELOADING=1");
                MonitorConfig next;
                std::string why;
                if (!Load(o, next, why))
                    std::fprintf(stderr, "zelk-monitord: configuration not changed: %s\n", why.c_str());
                else
                    std::fprintf(stderr, "zelk-monitord: configuration read again\n%s",
                                 monitor.apply(next).c_str());
                Notify("READY=1");
            } else {
                Notify("STOPPING=1");
                monitor.stop();
                std::fprintf(stderr, "zelk-monitord: stopped, logs closed\n");
                app.quit();
            }
        }
    });

    Notify("READY=1");
    QTimer watchdog;
#ifdef QUORLAN_SYSTEMD
    uint64_t usec = 0;
    if (sd_watchdog_enabled(0, &usec) > 0 && usec > 0) {
        QObject::connect(&watchdog, &QTimer::timeout, [] { Notify("WATCHDOG=1"); });
        watchdog.start(int(usec / 2000));
    }
#endif
    const int rc = app.exec();
    monitor.stop();
    return rc;
}
