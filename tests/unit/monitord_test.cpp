// The headless monitor's model: its configuration file, one unit's logs
// across UTC midnight and their retention, and its reconnection back-off.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "headless/MonitorConfig.h"
#include "headless/MonitoredUnit.h"
#include "share/MetricsPage.h"
#include "sim/SimReceiver.h"
#include "support/FakeTransport.h"

namespace fs = std::filesystem;

namespace {
// A file that cannot be opened gives an empty string and no error, so a missing log shows up in
// the caller's checks on the text. Binary mode keeps the bytes as they were written, line ends
// included.
std::string Slurp(const fs::path& p)
{
    std::ifstream f(p, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

int Lines(const std::string& text)
{
    int n = 0;
    for (const char c : text)
        n += c == '\n';
    return n;
}
} // namespace

TEST(MonitorConfig, ReadsUnitsAndTheMonitorsSettings)
{
    const std::string text = "# lab rack 3\n"
                             "[monitor]\n"
                             "metrics = 0.0.0.0:9464\n"
                             "log_dir = /var/lib/zelk-monitord\n"
                             "retention_days = 7\n"
                             "\n"
                             "[unit gpsdo-1]\n"
                             "device = /dev/serial/by-id/usb-lab-if00\n"
                             "baud = 115200\n"
                             "parity = even\n"
                             "stop_bits = 2\n"
                             "logs = data, events\n"
                             "share = 127.0.0.1:4101\n"
                             "time_service = chrony.service\n"
                             "[unit b]\r\n"
                             "device = tcp://lab:4001\r\n";
    MonitorConfig c;
    std::string error;
    ASSERT_TRUE(ParseMonitorConfig(text, "lab.conf", c, error)) << error;
    EXPECT_EQ(c.metrics, "0.0.0.0:9464");
    EXPECT_EQ(c.logDir, "/var/lib/zelk-monitord");
    EXPECT_EQ(c.retentionDays, 7);
    ASSERT_EQ(c.units.size(), 2u);
    const UnitConfig& a = c.units[0];
    EXPECT_EQ(a.name, "gpsdo-1");
    EXPECT_EQ(a.device, "/dev/serial/by-id/usb-lab-if00");
    EXPECT_EQ(a.line.baudRate, 115200u);
    // Parity and stop bits are stored as codes and not as typed: even becomes 2, and two stop bits
    // become 1.
    EXPECT_EQ(a.line.parity, 2);
    EXPECT_EQ(a.line.stopBits, 1);
    EXPECT_EQ(a.logs, (UnitLogs{false, true, true}));
    EXPECT_EQ(a.share, "127.0.0.1:4101");
    EXPECT_EQ(a.timeService, "chrony.service");
    // The line of the section's heading, counted from 1 with the comment and the blank line
    // included. Faults that have no line of their own, such as a missing device, are reported with
    // it.
    EXPECT_EQ(a.line_, 7);
    // The lines of this unit end in "\r\n", and the carriage return must not become part of the
    // device. Without the keys for logs and baud it gets the default UnitLogs and 9600.
    EXPECT_EQ(c.units[1].device, "tcp://lab:4001");
    EXPECT_EQ(c.units[1].logs, UnitLogs{});
    EXPECT_EQ(c.units[1].line.baudRate, 9600u);
}

// Each fault is refused with its line, and nothing of the file is taken.
TEST(MonitorConfig, RefusesEachFaultWithItsLine)
{
    struct Case {
        std::string text;
        // Compared as a prefix, so the message may go on with details that the table leaves out.
        // An unknown key carries its own line, while a missing device and the port 70000 in a
        // device address carry the line of the unit's heading.
        std::string error;
    };
    const Case cases[] = {
        {"[unit a]\nbaud = 9600\n[unit b]\ndevice = /dev/ttyS0\n", "f:1: unit \"a\" has no device"},
        {"[unit a]\ndevice = /dev/ttyS0\n[unit a]\ndevice = /dev/ttyS1\n",
         "f:3: unit \"a\" is named twice (first at line 1)"},
        {"[unit a]\ndevice = /dev/ttyS0\nspeed = 9600\n", "f:3: unknown key \"speed\""},
        {"[monitor]\nmetric = 9464\n", "f:2: unknown key \"metric\""},
        {std::string("[unit a]\ndevice = /dev/tty") + '\0' + "S0\n", "f:2: the line has a control character (\\x00)"},
        {"[unit a]\ndevice = /dev/tty\x1bS0\n", "f:2: the line has a control character (\\x1b)"},
        {"[unit a]\ndevice = /dev/ttyS0\nshare = 65536\n", "f:3: share: "},
        {"[monitor]\nmetrics = 127.0.0.1:0x10\n", "f:2: metrics: "},
        {"[unit a]\ndevice = tcp://lab:70000\n", "f:1: unit \"a\": tcp://lab:70000: the port is not 1 to 65535"},
        {"[unit a]\ndevice = /dev/ttyS0\nbaud = 12x\n", "f:3: baud \"12x\" is not a rate from 300 to 4000000"},
        {"[unit a/b]\ndevice = /dev/ttyS0\n", "f:1: the unit name \"a/b\" has a character"},
        {"[unit a]\ndevice = /dev/ttyS0\nlogs = packets, video\n", "f:3: logs: \"video\" is not"},
        {"device = /dev/ttyS0\n", "f:1: \"device\" before any section"},
        {"[units a]\n", "f:1: unknown section [units a]"},
        {"[unit a]\njust words\n", "f:2: \"just words\" is not KEY = VALUE"},
        {"[monitor]\nretention_days = 0\n", "f:2: retention_days \"0\" is not 1 to 36500"},
    };
    for (const Case& c : cases) {
        MonitorConfig out;
        // A marker that must survive the refusal. If the parser filled its result as it went
        // along, a caller could go on with half a configuration.
        out.metrics = "kept";
        std::string error;
        EXPECT_FALSE(ParseMonitorConfig(c.text, "f", out, error)) << c.text;
        EXPECT_EQ(error.substr(0, c.error.size()), c.error) << c.text;
        EXPECT_EQ(out.metrics, "kept");
        EXPECT_TRUE(out.units.empty());
    }
}

// A unit's title is free text for the web page's heading, kept as written;
// what cannot be one is refused with its line.
TEST(MonitorConfig, UnitTitleIsFreeTextWithinLimits)
{
    struct Case {
        std::string value;
        std::string title;   // taken as this, or
        std::string error;   // refused with this
    };
    std::string accents;   // 120 characters of two bytes
    // The limit counts characters and not bytes: these 240 bytes are 120 characters and pass, and
    // one more letter makes 121 and is refused.
    for (int i = 0; i < 120; ++i)
        accents += "\xc3\xa9";
    // Two checks are at work. 0x01 is stopped by the one on whole lines; a tab, a carriage return
    // inside the value and U+0085 get past it and are refused by the title's own. C0 AF is an
    // overlong form and ED A0 80 a surrogate, so neither is valid UTF-8. Literals split as "\x85"
    // "b" keep the b from being read as one more hex digit.
    const Case cases[] = {
        {"Rack 3, west", "Rack 3, west", ""},
        {"\"<script>alert(1)</script>\" & 'x'", "\"<script>alert(1)</script>\" & 'x'", ""},
        {"", "", ""},
        {accents, accents, ""},
        {accents + "e", "", "f:3: title: the title is longer than 120 characters"},
        {"a\tb", "", "f:3: title: the title has a control character (U+0009)"},
        {"a\xc2\x85" "b", "", "f:3: title: the title has a control character (U+0085)"},
        {"a\rb", "", "f:3: title: the title has a control character (U+000D)"},
        {"a\x01" "b", "", "f:3: the line has a control character (\\x01)"},
        {"a\xc3", "", "f:3: title: the title is not UTF-8 text"},
        {"a\xc0\xaf" "b", "", "f:3: title: the title is not UTF-8 text"},
        {"a\xed\xa0\x80" "b", "", "f:3: title: the title is not UTF-8 text"},
    };
    for (const Case& c : cases) {
        MonitorConfig out;
        std::string error;
        const bool ok = ParseMonitorConfig("[unit a]\ndevice = /dev/ttyS0\ntitle = " + c.value + "\n", "f", out, error);
        if (c.error.empty()) {
            ASSERT_TRUE(ok) << c.value << ": " << error;
            EXPECT_EQ(out.units.at(0).title, c.title);
        } else {
            EXPECT_FALSE(ok) << c.value;
            EXPECT_EQ(error, c.error) << c.value;
        }
    }
}

TEST(MonitorConfig, UnitArgumentIsNameEqualsDevice)
{
    UnitConfig u;
    std::string error;
    ASSERT_TRUE(ParseUnitArgument("rack1=tcp://lab:4001", u, error)) << error;
    EXPECT_EQ(u.name, "rack1");
    EXPECT_EQ(u.device, "tcp://lab:4001");
    for (const char* bad : {"rack1", "=/dev/ttyS0", "rack1=", "a b=/dev/ttyS0", "a=/dev/tty\nS0"})
        EXPECT_FALSE(ParseUnitArgument(bad, u, error)) << bad;
    MonitorConfig c;
    ASSERT_TRUE(AddUnit(c, u, error));
    EXPECT_FALSE(AddUnit(c, u, error));
    EXPECT_NE(error.find("named twice"), std::string::npos);
}

namespace {
// One unit on a simulated receiver behind a fake device, with the test's clocks.
struct UnitRig {
    explicit UnitRig(int64_t startUnixMs, const std::string& scenario = "normal") : wall(startUnixMs, &clock)
    {
        SimOptions o;
        o.scenario = scenario;
        sim = std::make_unique<SimReceiver>(o);
        config.name = "u1";
        config.device = "/dev/fake";
        auto t = std::make_unique<FakeTransport>();
        // Taken before the transport is moved into the unit, which owns it from then on. The tests
        // drive the device through this pointer, so it is good for as long as the unit keeps the
        // transport.
        fake = t.get();
        unit = std::make_unique<MonitoredUnit>(config, dir.path().toStdString(), 30, clock, &wall, std::move(t));
    }
    // Simulated seconds, stepped as the monitor's loop does.
    void run(int seconds)
    {
        for (int s = 0; s < seconds; ++s) {
            // A pass is one second on both sides: the simulator advances by 1.0 and the clock by
            // ten steps of 100 ms. What the unit writes is handed over after its steps, so the
            // simulator can answer in the next pass at the earliest.
            sim->advance(1.0);
            if (fake->isOpen())
                fake->feed(sim->takeOutput());
            for (int i = 0; i < 10; ++i) {
                clock.advance(100);
                unit->step();
            }
            if (!fake->written.empty()) {
                sim->receive(fake->written.data(), fake->written.size());
                fake->written.clear();
            }
        }
    }
    fs::path unitDir() const { return fs::path(dir.path().toStdString()) / "u1"; }

    // The order of the members matters. wall is built with the address of clock, and destruction
    // runs backwards, so the unit goes first, while its clocks and its directory still exist.
    QTemporaryDir dir;
    ManualClock clock;
    FakeSystemClock wall;
    UnitConfig config;
    std::unique_ptr<SimReceiver> sim;
    FakeTransport* fake = nullptr;
    std::unique_ptr<MonitoredUnit> unit;
};

constexpr int64_t kDec30Ms = 1798588800000;   // 2026-12-30 00:00:00 UTC
} // namespace

// The logs start anew at UTC midnight; the day before is complete, and
// logs past their days are removed (files of other names are not).
TEST(MonitoredUnit, LogsStartAnewAtUtcMidnightAndOldOnesGo)
{
    // The start is 20 s before midnight, on 29 December. Counting that day, the 30 days to keep
    // reach back to 30 November, so the files of 29 November go.
    UnitRig rig(kDec30Ms - 20000);
    fs::create_directories(rig.unitDir());
    for (const char* name : {"u1-2026-11-29.csv", "u1-2026-11-29-1.zlk", "u1-2026-11-30.jsonl", "notes-2020-01-01.csv"})
        std::ofstream(rig.unitDir() / name) << "x";
    // Old logs are removed by start() itself: the checks below come before the first step.
    rig.unit->start();
    EXPECT_FALSE(fs::exists(rig.unitDir() / "u1-2026-11-29.csv"));   // 31 days old
    EXPECT_FALSE(fs::exists(rig.unitDir() / "u1-2026-11-29-1.zlk"));
    EXPECT_TRUE(fs::exists(rig.unitDir() / "u1-2026-11-30.jsonl"));   // 30 days: kept
    EXPECT_TRUE(fs::exists(rig.unitDir() / "notes-2020-01-01.csv"));
    rig.run(40);
    const std::string before = Slurp(rig.unitDir() / "u1-2026-12-29.csv");
    const std::string after = Slurp(rig.unitDir() / "u1-2026-12-30.csv");
    EXPECT_EQ(before.rfind("GPS Week,", 0), 0u);
    EXPECT_EQ(after.rfind("GPS Week,", 0), 0u);
    // 40 records a second apart across midnight, none lost, none twice.
    EXPECT_NEAR(Lines(before) - 1, 20, 2);
    // The heading of each file is taken off. The sum must equal the number of reports the link has
    // counted, so a record lost or doubled at the change of file shows, even though the split
    // itself may vary by 2.
    EXPECT_EQ(Lines(before) - 1 + Lines(after) - 1, int(rig.unit->link().state().supplementalCount));
    EXPECT_GT(fs::file_size(rig.unitDir() / "u1-2026-12-29.zlk"), 0u);
    EXPECT_GT(fs::file_size(rig.unitDir() / "u1-2026-12-30.zlk"), 0u);
    EXPECT_EQ(rig.unit->logPath(UnitLog::Data), (rig.unitDir() / "u1-2026-12-30.csv").string());

    // A restart on the same day keeps the file and starts the next.
    rig.unit->stop();
    // The name for this day is already taken, so the unit goes on to the suffix -1. Comparing the
    // first file with the text read before stop() shows that neither the stop nor the restart
    // changed it.
    rig.unit->start();
    EXPECT_EQ(rig.unit->logPath(UnitLog::Data), (rig.unitDir() / "u1-2026-12-30-1.csv").string());
    EXPECT_EQ(Slurp(rig.unitDir() / "u1-2026-12-30.csv"), after);
}

// Each change of an alarm or a mode is one JSON line: time, unit, what
// changed, old and new.
TEST(MonitoredUnit, AlarmAndModeChangesAreJsonLines)
{
    UnitRig rig(kDec30Ms + 3600000, "antenna-open");
    rig.unit->start();
    rig.run(5);
    // The unit is still running here, so events have to reach the file without waiting for stop().
    std::stringstream ss(Slurp(rig.unitDir() / "u1-2026-12-30.jsonl"));
    std::string line;
    bool port = false, antenna = false;
    while (std::getline(ss, line)) {
        QJsonParseError e;
        const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(line), &e).object();
        ASSERT_EQ(e.error, QJsonParseError::NoError) << line;
        EXPECT_EQ(o["unit"].toString(), "u1");
        EXPECT_TRUE(o["time"].toString().startsWith("2026-12-30T01:00:")) << line;
        port |= o["what"].toString() == "Port";
        if (o["what"].toString() == "Minor Alarm" && o["event"].toString().contains("Antenna")) {
            antenna = true;
            EXPECT_TRUE(o["old"].isNull() || o["old"].isString()) << line;
            EXPECT_TRUE(o["new"].toString().startsWith("0x")) << line;
        }
    }
    EXPECT_TRUE(port);
    EXPECT_TRUE(antenna);
}

// A device that does not open is tried again after 1, 2, 4 ... s, at most
// 60 s apart; data after a successful open starts the back-off again.
TEST(MonitoredUnit, ReconnectsWithAGrowingBackOff)
{
    UnitRig rig(kDec30Ms);
    rig.fake->failOpen = true;
    rig.unit->start();
    std::vector<int64_t> waits;
    for (int attempt = 0; attempt < 9; ++attempt) {
        // The wait is noted before the clock moves. Advancing by exactly that much makes the next
        // step() try again, and its failure sets the following wait. The first 1000 comes from the
        // failed open in start().
        waits.push_back(rig.unit->retryInMs());
        rig.clock.advance(rig.unit->retryInMs());
        rig.unit->step();
    }
    EXPECT_EQ(waits, (std::vector<int64_t>{1000, 2000, 4000, 8000, 16000, 32000, 60000, 60000, 60000}));
    // Counts the 9 attempts of the loop and not the first open in start().
    EXPECT_EQ(rig.unit->reconnects(), 9u);
    EXPECT_EQ(rig.unit->lastError(), "no such port");

    rig.fake->failOpen = false;
    // Waits out the remaining 60 s, so the first step of run() opens the device. The simulator's
    // output is fed from the second pass on, as the first one still finds the device closed.
    rig.clock.advance(rig.unit->retryInMs());
    rig.run(3);
    EXPECT_TRUE(rig.unit->linkUp());
    rig.fake->pull();
    // 1000 and not 60000, because the data received in between has reset the back-off.
    EXPECT_EQ(rig.unit->retryInMs(), 1000);
    EXPECT_FALSE(rig.unit->linkUp());
    // Lost: the receiver's last values are no longer served.
    MetricsPage page;
    rig.unit->addMetrics(page);
    // The receiver's gauge is left out of the page and not shown as zero, while the link gauge
    // stays with the value 0. A reader can so tell a lost link from an offset of zero.
    EXPECT_EQ(page.text().find("quorlan_pps_offset_seconds"), std::string::npos);
    EXPECT_NE(page.text().find("quorlan_link_up{unit=\"u1\",device=\"/dev/fake\"} 0\n"), std::string::npos);
}
