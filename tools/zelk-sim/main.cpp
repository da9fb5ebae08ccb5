// zelk-sim: a simulated receiver on a pseudo-terminal. Prints the device
// path on the first line of stdout (then one line per further device: an
// indoor clock unit and a reference receiver for the IndoorClock tool), then
// serves until SIGINT or SIGTERM.
#include <QCoreApplication>
#include <QTimer>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "sim/SimPtyServer.h"
#include "platform/Version.h"

namespace {
volatile std::sig_atomic_t g_stop = 0;
extern "C" void OnSignal(int) { g_stop = 1; }

void Usage(FILE* to)
{
    std::string names;
    for (const auto& n : SimScenarioNames())
        names += (names.empty() ? "" : ", ") + n;
    std::fprintf(to,
                 "usage: zelk-sim [--speed X] [--seed N] [--scenario NAME] [--tone-khz F]\n"
                 "                [--aiding-requests LIST] [--cold-start SECONDS] [--role ROLE]\n"
                 "                [--indoor-clock] [--reference] [--drop [ROLE:]REPLY]... [--asks-for-data]\n"
                 "                [--wall-clock] [--help] [--version]\n"
                 "  --speed X        simulated seconds per real second (default 1)\n"
                 "  --wall-clock     the receiver's time is the machine's GPS time, each\n"
                 "                   second sent as it begins (a time daemon sees offsets of\n"
                 "                   milliseconds); the speed is then unused\n"
                 "  --seed N         start date, position and noise (default 1)\n"
                 "  --scenario NAME  %s (default normal)\n"
                 "  --tone-khz F     frequency of the tone in the RF front end's IF, which\n"
                 "                   the spectrum analyzer shows (0 to below 1024, default 300)\n"
                 "  --aiding-requests LIST\n"
                 "                   aiding the receiver asks for in the customer protocol, 2 s\n"
                 "                   after the protocol is switched on and after each reset:\n"
                 "                   comma-separated time, all, ephemeris, almanac (scenario\n"
                 "                   aiding: time,all)\n"
                 "  --cold-start SECONDS\n"
                 "                   after a cold reset no satellite is found for this long, or\n"
                 "                   until an aiding upload (time/position or ephemeris) in the\n"
                 "                   customer protocol (scenario icm: 600, and time,all requests)\n"
                 "  --role ROLE      what the first device plays: receiver (default),\n"
                 "                   indoor-clock or reference (the IndoorClock tool's devices)\n"
                 "  --indoor-clock   serve an indoor clock unit on a second pseudo-terminal\n"
                 "  --reference      serve a reference receiver on one more pseudo-terminal\n"
                 "                   (a reference's time is always the machine's, as with\n"
                 "                   --wall-clock)\n"
                 "  --drop [ROLE:]REPLY\n"
                 "                   a reply never sent, by the devices of ROLE (default all):\n"
                 "                   a hexadecimal id, for 58 with a data type and a PRN\n"
                 "                   (46, 4E, 58:2, 58:6:5)\n"
                 "  --asks-for-data  the indoor clock asks for almanac and ephemeris (38)\n"
                 "Prints the pseudo-terminal to open on the first line, then \"indoor-clock\n"
                 "PATH\" and \"reference PATH\" for the further devices, then serves until\n"
                 "interrupted.\n",
                 names.c_str());
}

bool ParseDouble(const char* text, double& out)
{
    char* end = nullptr;
    errno = 0;
    out = std::strtod(text, &end);
    return end != text && *end == '\0' && errno == 0;
}

bool ParseSeed(const char* text, uint32_t& out)
{
    char* end = nullptr;
    errno = 0;
    if (*text == '-')
        return false;
    const unsigned long long v = std::strtoull(text, &end, 10);
    if (end == text || *end != '\0' || errno != 0 || v > 0xFFFFFFFFull)
        return false;
    out = uint32_t(v);
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    SimOptions options;
    bool indoorClock = false, reference = false, asks = false;
    struct RoleDrop {
        bool any;
        SimRole role;
        SimDrop drop;
    };
    std::vector<RoleDrop> drops;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        std::string value;
        const auto eq = arg.find('=');
        if (arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
        } else if (arg == "--speed" || arg == "--seed" || arg == "--scenario" || arg == "--tone-khz" ||
                   arg == "--aiding-requests" || arg == "--cold-start" || arg == "--role" ||
                   arg == "--drop") {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "zelk-sim: %s needs a value\n", arg.c_str());
                return 2;
            }
            value = argv[++i];
        }
        if (arg == "--help" || arg == "-h") {
            Usage(stdout);
            return 0;
        } else if (arg == "--version") {
            std::puts(QuorlanVersionLine("zelk-sim").c_str());
            return 0;
        } else if (arg == "--speed") {
            if (!ParseDouble(value.c_str(), options.speed)) {
                std::fprintf(stderr, "zelk-sim: bad speed \"%s\"\n", value.c_str());
                return 2;
            }
        } else if (arg == "--seed") {
            if (!ParseSeed(value.c_str(), options.seed)) {
                std::fprintf(stderr, "zelk-sim: bad seed \"%s\" (0 ... 4294967295)\n", value.c_str());
                return 2;
            }
        } else if (arg == "--scenario") {
            options.scenario = value;
        } else if (arg == "--tone-khz") {
            if (!ParseDouble(value.c_str(), options.toneKHz)) {
                std::fprintf(stderr, "zelk-sim: bad tone \"%s\"\n", value.c_str());
                return 2;
            }
        } else if (arg == "--aiding-requests") {
            options.aidingRequests = value;
        } else if (arg == "--role") {
            if (!ParseSimRole(value, options.aiding.role)) {
                std::fprintf(stderr, "zelk-sim: unknown role \"%s\" (receiver, indoor-clock, reference)\n",
                             value.c_str());
                return 2;
            }
        } else if (arg == "--indoor-clock") {
            indoorClock = true;
        } else if (arg == "--reference") {
            reference = true;
        } else if (arg == "--asks-for-data") {
            asks = true;
        } else if (arg == "--wall-clock") {
            options.wallClock = true;
        } else if (arg == "--drop") {
            RoleDrop d{true, SimRole::Receiver, {}};
            std::string reply = value;
            for (SimRole r : {SimRole::IndoorClock, SimRole::Reference}) {
                const std::string prefix = std::string(SimRoleName(r)) + ":";
                if (reply.rfind(prefix, 0) == 0) {
                    d.any = false;
                    d.role = r;
                    reply = reply.substr(prefix.size());
                }
            }
            if (!ParseSimDrop(reply, d.drop)) {
                std::fprintf(stderr, "zelk-sim: bad reply \"%s\" (an id in hex, 58:TYPE[:PRN])\n", value.c_str());
                return 2;
            }
            drops.push_back(d);
        } else if (arg == "--cold-start") {
            uint32_t seconds = 0;
            if (!ParseSeed(value.c_str(), seconds) || seconds > uint32_t(kSimMaxColdStartSeconds)) {
                std::fprintf(stderr, "zelk-sim: bad cold start \"%s\" (0 ... %d seconds)\n", value.c_str(),
                             kSimMaxColdStartSeconds);
                return 2;
            }
            options.coldStartSeconds = int(seconds);
        } else {
            std::fprintf(stderr, "zelk-sim: unknown argument \"%s\"\n", argv[i]);
            Usage(stderr);
            return 2;
        }
    }

    std::string error;
    if (!CheckSimOptions(options, &error)) {
        std::fprintf(stderr, "zelk-sim: %s\n", error.c_str());
        return 2;
    }

    // Each device with its own seed, its role and the replies it leaves out.
    auto optionsFor = [&](SimRole role, uint32_t seedOffset) {
        SimOptions o = options;
        o.seed = options.seed + seedOffset;
        o.aiding.role = role;
        o.aiding.asksForData = asks;
        for (const RoleDrop& d : drops)
            if (d.any || d.role == role)
                o.aiding.drops.push_back(d.drop);
        return o;
    };
    QCoreApplication app(argc, argv);
    std::vector<std::unique_ptr<SimPtyServer>> servers;
    servers.push_back(std::make_unique<SimPtyServer>(optionsFor(options.aiding.role, 0)));
    if (indoorClock)
        servers.push_back(std::make_unique<SimPtyServer>(optionsFor(SimRole::IndoorClock, 1)));
    if (reference)
        servers.push_back(std::make_unique<SimPtyServer>(optionsFor(SimRole::Reference, 2)));
    for (size_t i = 0; i < servers.size(); ++i) {
        if (!servers[i]->start(&error)) {
            std::fprintf(stderr, "zelk-sim: %s\n", error.c_str());
            return 1;
        }
        const QByteArray path = servers[i]->devicePath().toLocal8Bit();
        if (i == 0)
            std::printf("%s\n", path.constData());
        else
            std::printf("%s %s\n", SimRoleName(servers[i]->receiver().aiding()->role()), path.constData());
    }
    std::fflush(stdout);

    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &app, [&] {
        if (g_stop)
            app.quit();
    });
    watch.start(50);
    const int rc = app.exec();
    for (auto& server : servers)
        server->stop();
    return rc;
}
