// The receiver link end to end: the real ZelkLink on the real serial
// transport, over the pseudo-terminal of the simulated receiver running in
// this process at many times real speed. The main timer's tick drains the
// port, the dispatcher decodes into the receiver state, the request set and
// the menu and setup requests go out, and every one of them is answered.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include "platform/Pty.h"
#include "share/WholeFrameReader.h"
#include "platform/QtSerialTransport.h"
#include "zelk/commands/DiscCommands.h"
#include "zelk/commands/PacketMaskCommands.h"
#include "zelk/commands/ReceiverConfigCommands.h"
#include "zelk/commands/SurveyPositionCommands.h"
#include "zelk/commands/TimingOutputCommands.h"
#include "sim/SimPtyServer.h"
#include "zelk/Commands.h"
#include "zelk/ZelkLink.h"
#include "support/Hold.h"

namespace {
constexpr double kSpeed = 25;          // simulated seconds per real second
constexpr int kTimeoutMs = 50000;      // real time any one wait may take (a starved process)
constexpr double kRadToDeg = 180.0 / 3.14159265358979323846;

// Runs the event loop until `done` holds; false after `timeoutMs`.
template <typename Pred>
bool Spin(Pred done, int timeoutMs = kTimeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

struct Packet {
    int id;
    std::vector<uint8_t> payload;   // sub-code included
};

// The key a request or its answer is counted under: the id, and for the
// families that carry one the code bytes that tell their members apart.
std::vector<int> KeyOf(const Packet& p, int codeBytes)
{
    std::vector<int> k{p.id};
    for (int i = 0; i < codeBytes && i < int(p.payload.size()); ++i)
        k.push_back(p.payload[size_t(i)]);
    return k;
}

// Decoded answers of the setup requests, as the setup windows decode them.
struct SetupAnswers {
    ReceiverConfig config;
    PpsOutputConfig pps;
    uint8_t qualifier = 0xEE, timing = 0xEE;
    PacketMasks masks;
    IoOptionBytes io{};
    uint16_t datum = 0xEEEE;
    SurveyParams survey;
    std::map<int, DiscParams> disc;   // by format
    int decoded = 0;
};

class LinkOverPty : public ::testing::Test {
protected:
    void SetUp() override
    {
        SimOptions o;
        o.speed = kSpeed;
        o.seed = 7;
        o.scenario = "freqref";
        sim = std::make_unique<SimPtyServer>(o);
        std::string why;
        ASSERT_TRUE(sim->start(&why)) << why;

        transport = std::make_unique<QtSerialTransport>();
        link = std::make_unique<ZelkLink>(transport.get());
        Hold(link->events.rawPacket.connect([this](PortChannel&, int id, int length, const uint8_t* payload, int dir) {
            (dir == 0 ? sent : received).push_back({id, std::vector<uint8_t>(payload, payload + length)});
        }));
        Hold(link->events.mainPortLost.connect([this](const std::string& why) { lost.push_back(why); }));
        Hold(link->events.stateChanged.connect([this](StateEvent e) { ++events[int(e)]; }));
        registerSetupDecoders();

        PortSettings s;
        s.baudRate = 115200;
        ASSERT_EQ(link->OpenMain(0, sim->devicePath().toStdString(), s, &why), 0) << why;
        // The main window's timer.
        tick = std::make_unique<QTimer>();
        QObject::connect(tick.get(), &QTimer::timeout, [this] { link->Tick(); });
        tick->start(100);
    }

    void TearDown() override
    {
        if (tick)
            tick->stop();
        if (link)
            link->CloseMain();
        link.reset();
        transport.reset();
        sim.reset();
        Spin([] { return false; }, 20);   // lets the deferred deletes run
    }

    // The setup windows' reports, each taken as the route table decodes it.
    template <typename R>
    void take(RouteKey key, R& into)
    {
        Hold(link->routes().subscribe<R>(key, [this, &into](const R& r) {
            into = r;
            ++answers.decoded;
        }));
    }
    void registerSetupDecoders()
    {
        SetupAnswers& a = answers;
        take(ZelkRoute::ReceiverConfig, a.config);
        take(ZelkRoute::PpsOutput, a.pps);
        take(ZelkRoute::PpsQualifier, a.qualifier);
        take(ZelkRoute::UtcGpsTiming, a.timing);
        take(ZelkRoute::PacketMasks, a.masks);
        take(ZelkRoute::IoOptions, a.io);
        take(ZelkRoute::Datum, a.datum);
        take(ZelkRoute::SurveyParams, a.survey);
        Hold(link->routes().subscribe<DiscParams>(ZelkRoute::DiscParams, [this](const DiscParams& d) {
            answers.disc[d.format] = d;
            ++answers.decoded;
        }));
    }

    int count(const std::vector<Packet>& list, std::vector<int> key) const
    {
        const int codeBytes = int(key.size()) - 1;
        return int(std::count_if(list.begin(), list.end(), [&](const Packet& p) { return KeyOf(p, codeBytes) == key; }));
    }

    // Stops simulated time and waits until the link has taken in everything
    // the simulator sent and every answer to what the link sent since.
    void pauseAndSettle()
    {
        sim->setPaused(true);
        size_t seen = size_t(-1);
        int quiet = 0;
        ASSERT_TRUE(Spin([&] {
            quiet = received.size() == seen ? quiet + 1 : 0;
            seen = received.size();
            return quiet >= 60;   // 300 ms without a packet: three ticks
        }));
    }

    std::unique_ptr<SimPtyServer> sim;
    std::unique_ptr<QtSerialTransport> transport;
    std::unique_ptr<ZelkLink> link;
    std::unique_ptr<QTimer> tick;
    std::vector<Packet> sent, received;
    std::vector<std::string> lost;
    std::map<int, int> events;
    SetupAnswers answers;
};

TEST_F(LinkOverPty, StateHoldsTheSimulatorsValuesAndEveryRequestIsAnswered)
{
    DispatchOptions o = link->options();
    o.measurementsVisible = o.trackingVisible = true;   // 0x3A 00, 0x3C 00
    o.logPpsDiag = true;                                // 0x3F 01 09
    o.logUTCPPSInfo = true;                             // 0x38 01 05 00
    link->setOptions(o);

    // Satellites are tracked a few simulated seconds after power-up.
    ASSERT_TRUE(Spin([&] { return link->state().supplementalCount >= 12 && link->state().levels.usedCount > 0; }));
    pauseAndSettle();

    const SimStatus& s = sim->receiver().status();
    const ReceiverState& st = link->state();
    EXPECT_EQ(st.primary.timeOfWeek, s.timeOfWeek);
    EXPECT_EQ(st.primary.week, s.week);
    EXPECT_EQ(st.primary.utcOffset, s.utcOffset);
    EXPECT_EQ(st.primary.timingFlags, s.timingFlags);
    EXPECT_EQ(st.primary.year, s.year);
    EXPECT_EQ(st.primary.month, s.month);
    EXPECT_EQ(st.primary.day, s.day);
    EXPECT_EQ(st.primary.hours, s.hours);
    EXPECT_EQ(st.primary.minutes, s.minutes);
    EXPECT_EQ(st.primary.seconds, s.seconds);
    const SupplementalTiming& ac = st.supplemental;
    EXPECT_EQ(ac.receiverMode, s.receiverMode);
    EXPECT_EQ(ac.discMode, s.discMode);
    EXPECT_EQ(ac.discActivity, s.discActivity);
    EXPECT_EQ(ac.gpsStatus, s.gpsStatus);
    EXPECT_EQ(ac.surveyProgress, s.surveyProgress);
    EXPECT_EQ(ac.holdover, s.holdover);
    EXPECT_EQ(ac.criticalAlarms, s.criticalAlarms);
    EXPECT_EQ(ac.minorAlarms, s.minorAlarms);
    EXPECT_EQ(ac.dacValue, s.dacValue);
    EXPECT_EQ(ac.dacVoltage, s.dacVoltage);
    EXPECT_EQ(ac.ppsOffset, s.ppsOffset);
    EXPECT_EQ(ac.clockOffset, s.clockOffset);
    EXPECT_EQ(ac.temperature, s.temperature);
    EXPECT_EQ(ac.unitKind, s.unitKind);
    EXPECT_NEAR(ac.latitude, s.latitude * kRadToDeg, 1e-9);
    EXPECT_NEAR(ac.longitude, s.longitude * kRadToDeg, 1e-9);
    EXPECT_DOUBLE_EQ(ac.altitude, s.altitude);
    // Reports decoded as they came: one 8F-AB and one 8F-AC per simulated second.
    EXPECT_EQ(st.primaryCount, st.supplementalCount);
    EXPECT_EQ(uint64_t(st.supplementalCount), s.elapsed);
    EXPECT_EQ(events[int(StateEvent::SupplementalTiming)], int(st.supplementalCount));

    // Signal levels and the selection as the simulator tracks and uses them.
    std::set<int> tracked, used, rejected, shownUsed, shownRejected, levelRows;
    for (const SimSatellite& sat : s.sats) {
        if (sat.tracked) {
            tracked.insert(sat.prn);
            EXPECT_EQ(st.levels.levelByPrn[sat.prn], sat.level) << int(sat.prn);
        }
        if (sat.used)
            used.insert(sat.prn);
        else if (sat.rejected)
            rejected.insert(sat.prn);
    }
    for (int i = 0; i < kLevelRows; ++i) {
        if (st.levels.sv[i])
            levelRows.insert(st.levels.sv[i]);
        if (st.selection.sv[i] > 0)
            shownUsed.insert(st.selection.sv[i]);
        else if (st.selection.sv[i] < 0)
            shownRejected.insert(-st.selection.sv[i]);
    }
    EXPECT_EQ(levelRows, tracked);
    EXPECT_EQ(shownUsed, used);
    EXPECT_EQ(shownRejected, rejected);
    EXPECT_EQ(st.selection.pdop, s.pdop);

    // The request set ran once per 8F-AC; each of its requests was answered
    // (raw measurements and tracking status once per tracked satellite).
    const int acs = int(st.supplementalCount);
    EXPECT_EQ(count(sent, {0x24}), acs);
    EXPECT_EQ(count(sent, {0x27}), acs);
    EXPECT_EQ(count(sent, {0x3A, 0x00}), acs);
    EXPECT_EQ(count(sent, {0x3C, 0x00}), acs);
    EXPECT_EQ(count(sent, {0x3F, 0x01, 0x09}), acs);
    EXPECT_EQ(count(sent, {0x38, 0x01, 0x05, 0x00}), acs);
    EXPECT_EQ(count(received, {0x6D}), acs);
    EXPECT_EQ(count(received, {0x47}), acs);
    EXPECT_EQ(count(received, {0x5F, 0x01, 0x09}), acs);
    EXPECT_EQ(count(received, {0x58, 0x02, 0x05}), acs);
    EXPECT_GE(count(received, {0x5A}), 1);
    EXPECT_GE(count(received, {0x5C}), 1);

    // One more request set with the time stopped: exactly one answer per
    // tracked satellite, each naming one of them.
    received.clear();
    link->RequestSet();
    ASSERT_TRUE(Spin([&] { return count(received, {0x58}) == 1; }));
    pauseAndSettle();
    std::multiset<int> measured, trackingRows;
    for (const Packet& p : received) {
        ASSERT_FALSE(p.payload.empty());
        if (p.id == 0x5A)
            measured.insert(p.payload[0]);
        if (p.id == 0x5C)
            trackingRows.insert(p.payload[0]);
    }
    EXPECT_EQ(measured, std::multiset<int>(tracked.begin(), tracked.end()));
    EXPECT_EQ(trackingRows, std::multiset<int>(tracked.begin(), tracked.end()));
    EXPECT_EQ(count(received, {0x6D}), 1);
    EXPECT_EQ(count(received, {0x47}), 1);
    EXPECT_EQ(count(received, {0x5F, 0x01, 0x09}), 1);

    // The menu's short requests and the port configuration request.
    received.clear();
    RequestUtcData(*link);
    RequestSvEnableState(*link);
    RequestSpectrum(*link);
    RequestDiagnostics(*link);
    SendPortConfiguration(*link, PortSettings{}, false);
    SendSaveConfiguration(*link);
    ASSERT_TRUE(Spin([&] { return count(received, {0xBC}) == 1; }));
    pauseAndSettle();
    EXPECT_EQ(count(received, {0x58, 0x02, 0x05}), 1);
    EXPECT_EQ(count(received, {0x59, 0x03}), 1);
    EXPECT_EQ(count(received, {0x5F, 0x01, 0x1D}), 2);   // the snapshot's two blocks
    EXPECT_EQ(count(received, {0x8F, 0xAF, 0x02}), 1);
    EXPECT_TRUE(sim->receiver().configurationSaved());
    EXPECT_EQ(sim->receiver().packetsIgnored(), 0u);

    // The setup windows' requests, decoded as those windows decode them.
    RequestReceiverConfig(*link);
    RequestTimingOutputs(*link);
    RequestPacketMasks(*link);
    RequestSurveyParams(*link);
    RequestDiscParams(*link);
    ASSERT_TRUE(Spin([&] { return answers.decoded == 13; })) << answers.decoded;
    const SimSettings& set = sim->receiver().settings();
    EXPECT_EQ(answers.config.receiverMode, set.config.mode);
    EXPECT_EQ(answers.config.dynamicsCode, set.config.dynamics);
    EXPECT_EQ(answers.config.foliageMode, set.config.foliage);
    EXPECT_EQ(answers.config.elevationMask, set.config.elevationMask);
    EXPECT_EQ(answers.config.signalMask, set.config.signalMask);
    EXPECT_EQ(answers.pps.enabled, set.pps.enable != 0);
    EXPECT_EQ(answers.pps.offset, set.pps.offset);
    EXPECT_EQ(answers.qualifier, set.ppsQualifier);
    EXPECT_EQ(answers.timing, set.timing);
    EXPECT_EQ(answers.masks.mask0, set.mask0);
    EXPECT_EQ(answers.masks.mask1, set.mask1);
    EXPECT_TRUE(std::equal(answers.io.begin(), answers.io.end(), set.io));
    EXPECT_EQ(answers.datum, set.datum);
    EXPECT_EQ(answers.survey.length, set.surveyLength);
    ASSERT_EQ(answers.disc.size(), 5u);
    EXPECT_EQ(answers.disc[0].values[0], set.disc.timeConstant);
    EXPECT_EQ(answers.disc[1].values[2], set.disc.maxVoltage);
    EXPECT_EQ(answers.disc[4].values[1], set.disc.dacMax);
    EXPECT_EQ(sim->receiver().packetsIgnored(), 0u);
    EXPECT_TRUE(lost.empty());
}

TEST_F(LinkOverPty, DeviceClosedWhileOpenClosesTheChannelAndTellsTheCaller)
{
    ASSERT_TRUE(Spin([&] { return link->state().supplementalCount >= 3; }));
    ASSERT_TRUE(link->mainPort().open);

    sim->stop();
    ASSERT_TRUE(Spin([&] { return !lost.empty(); }));
    EXPECT_EQ(lost.size(), 1u);
    EXPECT_EQ(lost[0], "the device went away");
    EXPECT_FALSE(link->mainPort().open);
    EXPECT_FALSE(transport->isOpen());

    // The loop goes on without a device: ticks return, sends are dropped,
    // and after 2 s of silence the whole display is cleared.
    std::vector<int> cleared;
    Hold(link->events.clearStatus.connect([&](int group) { cleared.push_back(group); }));
    const size_t before = sent.size();
    link->RequestSet();
    SendReset(*link, kResetWarm);
    EXPECT_EQ(sent.size(), before);
    ASSERT_TRUE(Spin([&] { return std::count(cleared.begin(), cleared.end(), 10) > 0; }, 30000));
    EXPECT_EQ(lost.size(), 1u);

    // The device is gone for good: opening it again fails with a reason.
    // (Unless a test running beside this one got a pseudo-terminal of the
    // same number in the meantime: then there is a device there again.)
    const std::string path = sim->devicePath().toStdString();
    if (std::filesystem::exists(path))
        return;
    std::string why;
    EXPECT_EQ(link->OpenMain(0, path, PortSettings{}, &why), -1);
    EXPECT_FALSE(why.empty());
    EXPECT_FALSE(link->mainPort().open);
}

// Each way an open can fail says why, and leaves the channel closed.
TEST_F(LinkOverPty, OpenFailuresNameTheirCause)
{
    const std::string held = sim->devicePath().toStdString();   // this link has it open
    struct Case { std::string device; std::string reason; };
    const Case cases[] = {
        {"/dev/ttyQuorlanNone", "no such port: /dev/ttyQuorlanNone"},
        {held, "port busy: " + held + " is in use by another program"},
        {"/dev/null", "not a serial port: /dev/null"},
        // Names no device has are refused before any device is touched.
        {std::string("/dev/tty\0S0", 11), "control character in device name /dev/tty\\x00S0"},
        {"/dev/ttyS0\x1b[2J", "control character in device name /dev/ttyS0\\x1B[2J"},
        {"tcp://lab", "bad address: use tcp://host:port"},
        {"tcp://lab:99999", "bad address: use tcp://host:port"},
    };
    for (const Case& c : cases) {
        QtSerialTransport other;
        ZelkLink second(&other);
        std::string why;
        EXPECT_EQ(second.OpenMain(0, c.device, PortSettings{}, &why), -1) << PrintableDeviceName(c.device);
        EXPECT_EQ(why, c.reason);
        EXPECT_FALSE(second.mainPort().open);
        EXPECT_FALSE(other.isOpen());
    }
    // The holder is not disturbed by the refused attempts.
    EXPECT_TRUE(link->mainPort().open);
    const uint32_t before = link->state().supplementalCount;
    ASSERT_TRUE(Spin([&] { return link->state().supplementalCount > before; }));
}


// The line as the channel sets it, read back on a pseudo-terminal of our
// own: rate and stop bits from the settings (a pseudo-terminal keeps 8N
// whatever it is asked, and the open succeeds all the same), no flow
// control either way; bytes that waited in the queue before the open are
// dropped.
TEST(SerialLine, OpenSetsTheLineAndEmptiesTheQueues)
{
    struct Case { uint32_t baud; uint8_t bits, parity, stop; int stopBits; };
    const Case cases[] = {
        {9600, 8, 0, 0, 1},
        {19200, 7, 2, 0, 1},
        {115200, 8, 1, 2, 2},
    };
    for (const Case& c : cases) {
        Pty pty;
        std::string why;
        ASSERT_TRUE(pty.open(&why)) << why;
        const uint8_t stale[] = {0x10, 0x47, 0x00, 0x10, 0x03};
        ASSERT_EQ(pty.write(stale, sizeof stale), int64_t(sizeof stale));

        QtSerialTransport transport;
        ZelkLink link(&transport);
        PortSettings s;
        s.baudRate = c.baud;
        s.dataBits = c.bits;
        s.parity = c.parity;
        s.stopBits = c.stop;
        ASSERT_EQ(link.OpenMain(0, pty.slavePath(), s, &why), 0) << why;
        PtyLineState line;
        ASSERT_TRUE(pty.lineState(line));
        EXPECT_EQ(line.baudRate, c.baud);
        EXPECT_EQ(line.stopBits, c.stopBits);
        EXPECT_FALSE(line.hardwareFlow);
        EXPECT_FALSE(line.softwareFlow);

        std::vector<int> ids;
        Hold(link.events.rawPacket.connect([&](PortChannel&, int id, int, const uint8_t*, int dir) {
            if (dir == 1)
                ids.push_back(id);
        }));
        const uint8_t fresh[] = {0x10, 0x6D, 0x04, 0x10, 0x03};
        ASSERT_EQ(pty.write(fresh, sizeof fresh), int64_t(sizeof fresh));
        ASSERT_TRUE(Spin([&] {
            PollPort(link.mainPort(), [&](PortChannel& ch) { link.DispatchMainPacket(ch); });
            return !ids.empty();
        }));
        EXPECT_EQ(ids, std::vector<int>{0x6D}) << c.baud;
        link.CloseMain();
    }
}
// A client that stops reading for a while: the simulator's output waits for
// it (the pseudo-terminal holds only about 20 KB, a quarter of a second at
// 100x), so the seconds it then reads follow each other without a gap; a
// backlog past the simulator's bound is lost and counted.
TEST(SimulatedLine, AStalledReaderLosesNothingWithinTheBacklog)
{
    // The second case's backlog is small, so that its stall overflows it
    // whatever the pseudo-terminal holds.
    struct Case { double speed; uint64_t stallSeconds; size_t heldBytes; bool loses; };
    const Case cases[] = {{300, 600, 256 * 1024, false}, {1000, 2500, 8 * 1024, true}};
    for (const Case& c : cases) {
        SimOptions o;
        o.speed = c.speed;
        o.heldBytes = c.heldBytes;
        SimPtyServer sim(o);
        std::string why;
        ASSERT_TRUE(sim.start(&why)) << why;
        const int fd = ::open(sim.devicePath().toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        ASSERT_GE(fd, 0);
        termios tio;
        ASSERT_EQ(tcgetattr(fd, &tio), 0);
        cfmakeraw(&tio);
        ASSERT_EQ(tcsetattr(fd, TCSANOW, &tio), 0);

        std::vector<uint32_t> tows;
        WholeFrameReader frames([&](const uint8_t* p, int n) {
            if (n >= 6 && p[0] == 0x8F && p[1] == 0xAB)
                tows.push_back(uint32_t(p[2]) << 24 | uint32_t(p[3]) << 16 | uint32_t(p[4]) << 8 | p[5]);
        });
        auto drain = [&] {
            uint8_t b[65536];
            ssize_t n, total = 0;
            while ((n = ::read(fd, b, sizeof b)) > 0) {
                frames.feed(b, size_t(n));
                total += n;
            }
            return total;
        };
        // Nothing is read while the receiver runs its seconds.
        const uint64_t start = sim.receiver().status().elapsed;
        ASSERT_TRUE(Spin([&] { return sim.receiver().status().elapsed >= start + c.stallSeconds; }, 200000));
        // Then the reader catches up, and a few more seconds come.
        const uint32_t last = sim.receiver().status().timeOfWeek;
        ASSERT_TRUE(Spin([&] {
            drain();
            return !tows.empty() && tows.back() >= last + 3;
        }));
        ::close(fd);
        size_t gaps = 0;
        for (size_t i = 1; i < tows.size(); ++i)
            gaps += tows[i] != tows[i - 1] + 1;
        // Within the backlog every second came; past it the newest bytes of
        // the stall were lost (one gap) and counted.
        EXPECT_EQ(sim.bytesLost() > 0, c.loses) << c.speed;
        EXPECT_EQ(gaps, c.loses ? 1u : 0u) << c.speed;
        if (!c.loses)
            EXPECT_GE(tows.size(), c.stallSeconds);
    }
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

// The errors that mean a lost device, and those that do not: a time-out or a
// parity error on a live line must not close the port.
TEST(SerialErrors, WhichMeanTheDeviceWentAway)
{
    const std::pair<QSerialPort::SerialPortError, bool> cases[] = {
        {QSerialPort::ResourceError, true},   {QSerialPort::ReadError, true},
        {QSerialPort::NoError, false},        {QSerialPort::TimeoutError, false},
        {QSerialPort::WriteError, false},     {QSerialPort::UnknownError, false},
        {QSerialPort::OpenError, false},      {QSerialPort::NotOpenError, false},
    };
    for (const auto& [error, lost] : cases)
        EXPECT_EQ(QtSerialTransport::ErrorMeansLost(error), lost) << int(error);
}

// A wake-up that finds nothing to read (here another reader of the same
// device took the bytes first, as a loaded machine's late reads can) is no
// lost device: the port stays open and reads what comes next.
TEST(SerialErrors, AWakeUpWithNothingToReadKeepsThePort)
{
    Pty pty;
    std::string why;
    ASSERT_TRUE(pty.open(&why)) << why;
    const int thief = ::open(pty.slavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(thief, 0);
    // Made before the port's, so that it is told first of the same bytes.
    int stolen = 0;
    QSocketNotifier first(thief, QSocketNotifier::Read);
    QObject::connect(&first, &QSocketNotifier::activated, [&] {
        uint8_t b[256];
        ssize_t n;
        while ((n = ::read(thief, b, sizeof b)) > 0)
            stolen += int(n);
    });
    QtSerialTransport transport;
    std::string lost;
    transport.onLost = [&](const std::string& w) { lost = w; };
    ASSERT_TRUE(transport.open(pty.slavePath(), PortSettings{}, why)) << why;
    const uint8_t taken[] = {1, 2, 3};
    ASSERT_EQ(pty.write(taken, sizeof taken), int64_t(sizeof taken));
    ASSERT_TRUE(Spin([&] { return stolen == 3; }));
    Spin([] { return false; }, 50);   // the port's own wake-up, had it any
    first.setEnabled(false);
    ::close(thief);

    const uint8_t next[] = {4, 5, 6, 7};
    ASSERT_EQ(pty.write(next, sizeof next), int64_t(sizeof next));
    std::vector<uint8_t> got;
    ASSERT_TRUE(Spin([&] {
        uint8_t b[16];
        const int64_t n = transport.read(b, sizeof b);
        if (n > 0)
            got.insert(got.end(), b, b + n);
        return got.size() >= sizeof next || !lost.empty();
    })) << lost;
    EXPECT_EQ(lost, "");
    EXPECT_TRUE(transport.isOpen());
    EXPECT_EQ(got, std::vector<uint8_t>(next, next + sizeof next));
}
