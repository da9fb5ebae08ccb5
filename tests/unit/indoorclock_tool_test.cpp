// The IndoorClock tool on fake devices and on simulated ones in the same
// process, its time-outs driven by a test clock: ports and sharing the main
// port, connection tracking, the rows of its packet handler, the jobs of
// both queues with their retries, the file rules, and a whole collection and
// upload against a simulated reference and indoor clock.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "indoorclock/DataRecords.h"
#include "platform/Pty.h"
#include "sim/SimAidingData.h"
#include "sim/SimTransport.h"
#include "support/AidingFixture.h"
#include "support/SentPackets.h"
#include "zelk/reports/AidingPackets.h"

namespace fs = std::filesystem;

namespace {
constexpr AidingSide kUnit = AidingSide::IndoorClock;
constexpr AidingSide kRef = AidingSide::Reference;

void WriteFile(const fs::path& p, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::vector<uint8_t> ReadFile(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

SimSystemData Data() { return MakeSimSystemData(5, 2400, 300000, 18); }

// The three reference files of a collection.
void WriteReferenceFiles(const fs::path& dir, const SimSystemData& d)
{
    WriteFile(dir / "pos1.dat", ReferencePositionFile(0.7f, -1.2f, 250.0f));
    WriteFile(dir / "alm1.dat", ReferenceAlmanacFile(d));
    WriteFile(dir / "eph1.dat", ReferenceEphemerisFile(d));
}

Bytes GpsTime(float tow, uint16_t week, float utcOffset)
{
    return Cat({{0x41}, Single(tow), {uint8_t(week >> 8), uint8_t(week)}, Single(utcOffset)});
}

// An 8F-AC with the position (radians) and the GPS decoding status.
Bytes Supplemental(double lat, double lon, double alt, uint8_t gpsStatus)
{
    Bytes p(69, 0);
    p[0] = 0x8F;
    p[1] = 0xAC;
    p[13] = gpsStatus;
    PutDouble(lat, p.data() + 37);
    PutDouble(lon, p.data() + 45);
    PutDouble(alt, p.data() + 53);
    return p;
}

int Count(const std::vector<Bytes>& packets, uint8_t id)
{
    int n = 0;
    for (const Bytes& p : packets)
        n += p[0] == id;
    return n;
}

struct ToolTest : ::testing::Test {
    AidingRig rig;
    IndoorClockTool& tool = *rig.tool;
    void connectBoth()
    {
        rig.connect(kUnit, "/dev/ttyUSB0");
        rig.connect(kRef, "/dev/ttyUSB1");
        rig.from(kUnit, {0x47});
        rig.from(kRef, {0x47});
        rig.step();
        rig.sent(kUnit);
        rig.sent(kRef);
    }
};
} // namespace

// ---------------------------------------------------------------- ports

TEST_F(ToolTest, PortsOpenByDeviceAndRefuseTheOtherSidesDevice)
{
    rig.tool->SetCom(kRef, "/dev/ttyUSB1", PortSettings{19200, 7, 2, 0, 2, 2});
    EXPECT_EQ(tool.view(kRef).portText, "Port: /dev/ttyUSB1 19200-7-E-1");
    EXPECT_TRUE(tool.view(kRef).disconnectEnabled);
    EXPECT_EQ(rig.reference.openedName, "/dev/ttyUSB1");
    EXPECT_EQ(rig.reference.openedSettings.baudRate, 19200u);

    rig.connect(kUnit, "/dev/ttyUSB1");
    EXPECT_EQ(rig.memo(kUnit).last(), "Reference is already being monitored on Port /dev/ttyUSB1.");
    EXPECT_FALSE(rig.indoorClock.isOpen());
    rig.connect(kUnit, "/dev/ttyS2");
    EXPECT_EQ(tool.view(kUnit).portText, "Port: COM3 9600-8-O-1");
    rig.connect(kRef, "/dev/ttyS2");
    EXPECT_EQ(rig.memo(kRef).last(), "Indoor Clock is already being monitored on Port 3.");
    EXPECT_EQ(tool.sideSettings(kUnit).portIndex, 2);

    // A device that does not open: said, and the side stays idle.
    rig.indoorClock.failOpen = true;
    rig.connect(kUnit, "/dev/ttyUSB7");
    EXPECT_EQ(rig.memo(kUnit).lines[rig.memo(kUnit).lines.size() - 2], "Could not open serial port.");
    EXPECT_EQ(rig.memo(kUnit).last(), "no such port");
    EXPECT_EQ(tool.view(kUnit).portText, "Port: Idle");

    tool.Disconnect(kRef);
    EXPECT_FALSE(rig.reference.isOpen());
    EXPECT_EQ(tool.view(kRef).portText, "Port: Idle");
    EXPECT_FALSE(tool.view(kRef).disconnectEnabled);
    EXPECT_FALSE(tool.Timer_Request5C.isActive());
}

TEST_F(ToolTest, TheMainPortsDeviceIsSharedWithTheMainWindow)
{
    ASSERT_EQ(rig.link->OpenMain(0, "/dev/ttyACM0", PortSettings{}), 0);
    std::string shownCaption;
    tool.mainHost.showMainCaption = [&](const std::string& c) { shownCaption = c; };
    rig.tool->SetCom(kUnit, "/dev/ttyACM0", PortSettings{38400, 8, 0, 0, 2, 2});
    // Reopened with the indoor clock's settings; the main window shows them.
    EXPECT_TRUE(tool.sharesMainPort(kUnit));
    EXPECT_EQ(&tool.channel(kUnit), &rig.link->mainPort());
    EXPECT_EQ(rig.mainPort.openCount, 2);
    EXPECT_EQ(rig.mainPort.openedSettings.baudRate, 38400u);
    EXPECT_EQ(shownCaption, "/dev/ttyACM0 38400-8-N-1");
    EXPECT_FALSE(rig.indoorClock.isOpen());

    // Every main-port packet reaches the handler and the main decoders, once.
    rig.mainPort.feed(Frame(Cat({{0x8F, 0xAB}, {0, 0, 0, 42}, Bytes(12, 0)})));
    rig.link->DrainMain();
    rig.step();   // the tool's own drain leaves the main port alone
    EXPECT_TRUE(tool.view(kUnit).connected);
    EXPECT_EQ(tool.view(kUnit).packetCount, 1u);
    EXPECT_EQ(rig.link->state().primary.timeOfWeek, 42u);

    // The reference cannot take the same device; Disconnect leaves it open.
    rig.connect(kRef, "/dev/ttyACM0");
    EXPECT_EQ(rig.memo(kRef).last(), "Indoor Clock is already being monitored on Port /dev/ttyACM0.");
    tool.Disconnect(kUnit);
    EXPECT_TRUE(rig.link->mainPort().open);
    EXPECT_FALSE(tool.sharesMainPort(kUnit));
    rig.mainPort.feed(Frame({0x47}));
    rig.link->DrainMain();
    EXPECT_EQ(tool.view(kUnit).packetCount, 1u);
}

// A link to the main port's device (a pseudo-terminal's, one in
// /dev/serial/by-id) is that device: shared, not opened a second time.
TEST_F(ToolTest, TheMainPortsDeviceUnderAnotherNameIsTheSameDevice)
{
    Pty pty;
    ASSERT_TRUE(pty.open(nullptr));
    const std::string byId = (rig.dir.path / "usb-Board_0001-if00").string();
    const std::string other = (rig.dir.path / "ttyLink").string();
    std::filesystem::create_symlink(pty.slavePath(), byId);
    std::filesystem::create_symlink(byId, other);
    EXPECT_TRUE(SameDevice(other, pty.slavePath()));
    EXPECT_FALSE(SameDevice(rig.dir.str(), pty.slavePath()));
    EXPECT_FALSE(SameDevice("tcp://lab:4001", "tcp://lab:4002"));

    ASSERT_EQ(rig.link->OpenMain(0, pty.slavePath(), PortSettings{}), 0);
    rig.tool->SetCom(kUnit, byId, PortSettings{38400, 8, 0, 0, 2, 2});
    EXPECT_TRUE(tool.sharesMainPort(kUnit));
    EXPECT_FALSE(rig.indoorClock.isOpen());
    rig.connect(kRef, other);
    EXPECT_EQ(rig.memo(kRef).last(), "Indoor Clock is already being monitored on Port " + other + ".");
    EXPECT_FALSE(rig.reference.isOpen());
}

TEST_F(ToolTest, OwnChannelsReachNeitherTheMainDecodersNorThePacketLog)
{
    int logged = 0, recorded = 0;
    Hold(rig.link->observers.packetLog.connect([&](PortChannel&, const uint8_t*, uint32_t) { ++logged; }));
    Hold(rig.link->events.rawPacket.connect([&](PortChannel& ch, int, int, const uint8_t*, int dir) {
        recorded += dir == 1 && &ch == &rig.link->session().ownChannel(ChannelRole::Reference);
    }));
    rig.connect(kRef, "/dev/ttyUSB1");
    rig.from(kRef, Supplemental(0.7, -1.2, 250, 0));
    rig.step();
    EXPECT_TRUE(tool.view(kRef).connected);
    EXPECT_EQ(rig.link->state().supplementalCount, 0u);
    EXPECT_EQ(logged, 0);
    EXPECT_EQ(recorded, 1);   // the raw view's "Ref Unit" still sees it
    EXPECT_TRUE(rig.link->rxLit());
}

TEST_F(ToolTest, ConnectionFollowsThePacketsOfTheLastThreeSeconds)
{
    connectBoth();
    EXPECT_EQ(tool.view(kRef).statusText, "Connected");
    EXPECT_TRUE(tool.CloseNeedsQuestion());
    rig.run(AidingTimes::kConnectionCheck * 2);
    EXPECT_EQ(tool.view(kRef).statusText, "Not Connected");
    EXPECT_EQ(tool.view(kUnit).statusText, "Not Connected");
    // Ports still open, nothing heard for 3 s: closing asks nothing.
    EXPECT_TRUE(rig.reference.isOpen());
    EXPECT_FALSE(tool.CloseNeedsQuestion());
    tool.FormClose();
    EXPECT_FALSE(rig.reference.isOpen());
    EXPECT_EQ(rig.settings.value("indclk_ref_device"), "/dev/ttyUSB1");
}

TEST_F(ToolTest, AVanishedDeviceClosesItsSideOnly)
{
    connectBoth();
    rig.reference.pull("device removed");
    EXPECT_EQ(rig.memo(kRef).last(), "Port lost: device removed");
    EXPECT_EQ(tool.view(kRef).portText, "Port: Idle");
    EXPECT_TRUE(rig.indoorClock.isOpen());
    EXPECT_EQ(tool.view(kUnit).statusText, "Connected");
}

// ---------------------------------------------------------------- handler rows

TEST_F(ToolTest, ReferencePositionFromEveryFormOfFix)
{
    rig.connect(kRef, "/dev/ttyUSB1");
    const double lat = 0.6, lon = -0.4, alt = 120;
    double x, y, z;
    {
        // The WGS-84 ECEF point of the position above.
        const double a = 6378137.0, e2 = 0.00669437999014;
        const double n = a / std::sqrt(1 - e2 * std::sin(lat) * std::sin(lat));
        x = (n + alt) * std::cos(lat) * std::cos(lon);
        y = (n + alt) * std::cos(lat) * std::sin(lon);
        z = (n * (1 - e2) + alt) * std::sin(lat);
    }
    Bytes last(25, 0);
    last[0] = 0x8F;
    last[1] = 0x20;
    PutU32(uint32_t(int32_t(std::lround(lat / M_PI * 2147483648.0))), last.data() + 13);
    PutU32(uint32_t(std::llround((lon + 2 * M_PI) / M_PI * 2147483648.0)), last.data() + 17);
    PutU32(120000, last.data() + 21);
    struct Case {
        const char* name;
        Bytes packet;
        double tolerance;
    } cases[] = {
        {"0x42 ECEF single", Cat({{0x42}, Single(float(x)), Single(float(y)), Single(float(z)), Single(0)}), 1e-6},
        {"0x42 without its time of fix", Cat({{0x42}, Single(float(x)), Single(float(y)), Single(float(z))}), 1e-6},
        {"0x4A LLA single", Cat({{0x4A}, Single(float(lat)), Single(float(lon)), Single(float(alt))}), 1e-6},
        {"0x83 ECEF double", Cat({{0x83}, Double(x), Double(y), Double(z)}), 1e-9},
        {"0x84 LLA double", Cat({{0x84}, Double(lat), Double(lon), Double(alt)}), 1e-12},
        {"8F-20 semicircles", last, 1e-9},
        {"8F-AC while fixing", Supplemental(lat, lon, alt, 0), 1e-12},
    };
    for (const Case& c : cases) {
        // A fix with latitude 0 starts the smoothing again; the case's fix is then taken as it is.
        rig.from(kRef, Cat({{0x4A}, Single(0), Single(0), Single(0)}));
        rig.from(kRef, c.packet);
        rig.step();
        EXPECT_NEAR(tool.referencePosition().latitude, lat, c.tolerance) << c.name;
        EXPECT_NEAR(tool.referencePosition().longitude, lon, c.tolerance) << c.name;
        EXPECT_NEAR(tool.referencePosition().altitude, alt, c.tolerance * 1e7) << c.name;
    }
    // Later fixes move it a tenth of the way; an 8F-AC without fixes, none.
    rig.from(kRef, Cat({{0x84}, Double(lat + 0.01), Double(lon), Double(alt + 10)}));
    rig.from(kRef, Supplemental(1.0, 1.0, 1.0, 1));
    rig.step();
    EXPECT_NEAR(tool.referencePosition().latitude, lat + 0.001, 1e-9);
    EXPECT_NEAR(tool.referencePosition().altitude, alt + 1, 1e-6);
}

TEST_F(ToolTest, ReferenceTimeChecksTheAlmanacsAge)
{
    rig.connect(kRef, "/dev/ttyUSB1");
    // Time of week not past the UTC offset: nothing.
    rig.from(kRef, GpsTime(18, 2400, 18));
    rig.step();
    EXPECT_EQ(tool.lastAlmanacWeek(), -1);
    EXPECT_TRUE(tool.downloadQueue().empty());
    // No almanac file at all: the first time report asks for one.
    rig.from(kRef, GpsTime(200000, 2400, 18));
    rig.step();
    EXPECT_EQ(tool.lastAlmanacWeek(), 2400);
    ASSERT_TRUE(tool.downloadQueue().slot(1).has_value());
    EXPECT_EQ(tool.downloadQueue().slot(1)->type, kJobDownloadAlmanac);
}

TEST_F(ToolTest, NewWeekOrRolloverAsksForAnAlmanac)
{
    // An almanac file written just now, by the PC's clock.
    const fs::path alm = rig.dir.path / "alm1.dat";
    WriteFile(alm, ReferenceAlmanacFile(Data()));
    using namespace std::chrono;
    fs::last_write_time(alm, file_clock::from_sys(system_clock::time_point(milliseconds(rig.pc.nowUnixMs()))));
    rig.connect(kRef, "/dev/ttyUSB1");
    struct Step {
        uint16_t week;
        bool asks;
    } steps[] = {{5, false}, {5, false}, {6, true}, {0, true}, {0, false}};
    for (const Step& s : steps) {
        tool.Disconnect(kRef);
        rig.connect(kRef, "/dev/ttyUSB1");   // an empty queue before each report
        rig.from(kRef, GpsTime(100000, s.week, 18));
        rig.step();
        EXPECT_EQ(!tool.downloadQueue().empty(), s.asks) << "week " << s.week;
    }
}

TEST_F(ToolTest, NewEphemerisSeenByTheReferenceAsksForADownload)
{
    connectBoth();
    rig.run(AidingTimes::kRequestTracking - 2 * AidingTimes::kPoll);
    auto sent = rig.sent(kRef);
    EXPECT_EQ(Count(sent, 0x3C), 0);
    // Every 60 s the reference is asked for its tracking status ...
    rig.from(kRef, {0x47});
    rig.run(2 * AidingTimes::kPoll);
    sent = rig.sent(kRef);
    ASSERT_EQ(Count(sent, 0x3C), 1);
    EXPECT_EQ(sent.back(), (Bytes{0x3C, 0x00}));
    // ... and 5 s later a satellite newly seen with an ephemeris asks for them.
    rig.from(kRef, {0x5C, 12, 0x08, 1, 1});
    rig.from(kRef, {0x5C, 13, 0x10, 1, 0});
    rig.step();
    EXPECT_TRUE(tool.ephemerisSeen(12));
    EXPECT_FALSE(tool.ephemerisSeen(13));
    rig.run(AidingTimes::kCompareEphemeris);
    ASSERT_TRUE(tool.downloadQueue().slot(1).has_value());
    EXPECT_EQ(tool.downloadQueue().slot(1)->type, kJobDownloadEphemeris);
}

// Each comparison, 5 s after a tracking status request, asks for a download
// only when a satellite's ephemeris is newly reported: one reported in the
// cycle before, or reported without the ephemeris flag, asks nothing.
TEST_F(ToolTest, OnlyANewlySeenEphemerisAsksForADownload)
{
    connectBoth();
    struct Cycle {
        std::vector<Bytes> reports;   // 0x5C reports of the cycle
        bool asks;
    };
    const Bytes sv12 = {0x5C, 12, 0x08, 1, 1}, sv13 = {0x5C, 13, 0x08, 1, 1}, sv13NoEph = {0x5C, 13, 0x08, 1, 0};
    const Cycle cycles[] = {
        {{sv12}, true},              // new
        {{sv12}, false},             // unchanged
        {{}, false},                 // none reported
        {{sv12}, true},              // reported again after a cycle without it
        {{sv12, sv13NoEph}, false},  // 13 without an ephemeris
        {{sv12, sv13}, true},        // 13 new
    };
    for (size_t i = 0; i < std::size(cycles); ++i) {
        rig.run(AidingTimes::kRequestTracking - 2 * AidingTimes::kPoll);
        rig.from(kRef, {0x47});
        rig.run(2 * AidingTimes::kPoll);
        ASSERT_EQ(Count(rig.sent(kRef), 0x3C), 1) << "cycle " << i;
        for (const Bytes& r : cycles[i].reports)
            rig.from(kRef, r);
        rig.run(AidingTimes::kCompareEphemeris);
        EXPECT_EQ(!tool.downloadQueue().empty(), cycles[i].asks) << "cycle " << i;
        // An empty queue for the next cycle; the comparison's flags stay.
        tool.Disconnect(kRef);
        rig.connect(kRef, "/dev/ttyUSB1");
    }
}

TEST_F(ToolTest, TheUnitsOwnRequestsQueueUploads)
{
    rig.connect(kUnit, "/dev/ttyUSB0");
    rig.from(kUnit, {0x38, 0x01, 0x03, 0x00});
    rig.from(kUnit, {0x38, 0x01, 0x06, 0x07});
    rig.from(kUnit, {0x38, 0x01, 0x05, 0x00});   // the almanac job once
    rig.step();
    ASSERT_TRUE(tool.uploadQueue().slot(1) && tool.uploadQueue().slot(2));
    EXPECT_EQ(tool.uploadQueue().slot(1)->type, kJobAlmanac);
    EXPECT_EQ(tool.uploadQueue().slot(2)->type, kJobEphemeris);
    EXPECT_EQ(tool.uploadQueue().slot(2)->parameter, 7);
    EXPECT_FALSE(tool.uploadQueue().slot(3));
    tool.Disconnect(kUnit);
    rig.connect(kUnit, "/dev/ttyUSB0");
    tool.disableAutoUploads = true;
    rig.from(kUnit, {0x38, 0x01, 0x06, 0x07});
    rig.step();
    EXPECT_TRUE(tool.uploadQueue().empty());
}

// ---------------------------------------------------------------- uploads

TEST_F(ToolTest, InitializeNeedsTheUnitAndAllThreeFiles)
{
    EXPECT_FALSE(tool.InitializeIndoorClock());
    EXPECT_EQ(rig.memo(kUnit).last(), "Not connected to IndoorClock.");
    connectBoth();
    WriteFile(rig.dir.path / "alm2.dat", ReferenceAlmanacFile(Data()));
    EXPECT_FALSE(tool.InitializeIndoorClock());
    EXPECT_TRUE(rig.memo(kUnit).has("Position file does not exist."));
    EXPECT_TRUE(rig.memo(kUnit).has("Ephemeris file does not exist."));
    EXPECT_FALSE(rig.memo(kUnit).has("Almanac file does not exist."));
    EXPECT_TRUE(tool.uploadQueue().empty());
    EXPECT_TRUE(tool.initializeEnabled());
}

TEST_F(ToolTest, EachUploadJobSendsItsPacketsAndEndsOnItsAnswer)
{
    connectBoth();
    WriteReferenceFiles(rig.dir.path, Data());
    ASSERT_TRUE(tool.InitializeIndoorClock());
    EXPECT_FALSE(tool.initializeEnabled());

    // 1: the cold reset; every packet of the unit is answered with 0x26
    // until its health says it has no time, then 2 s.
    rig.step(AidingTimes::kQueueStep);
    EXPECT_EQ(rig.memo(kUnit).last(), "Cold Resetting IndoorClock...");
    EXPECT_EQ(rig.sent(kUnit), (std::vector<Bytes>{{0x1E, 0x4B}}));
    rig.from(kUnit, {0x8F, 0xAB});
    rig.from(kUnit, {0x46, 0x08, 0});
    rig.step();
    EXPECT_EQ(rig.sent(kUnit), (std::vector<Bytes>{{0x26}, {0x26}}));
    rig.from(kUnit, {0x46, 0x01, 0});
    rig.step();
    rig.sent(kUnit);
    rig.run(AidingTimes::kUploadSettle - AidingTimes::kPoll);
    EXPECT_EQ(rig.memo(kUnit).last(), "Cold Resetting IndoorClock...");
    rig.step();
    EXPECT_TRUE(rig.memo(kUnit).has("Cold Resetting IndoorClock...Complete."));

    // 2: the PC's time as GPS seconds.
    rig.step(AidingTimes::kQueueStep);
    auto sent = rig.sent(kUnit);
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_EQ(sent[0].size(), size_t(kSetGpsTimeLength));
    EXPECT_EQ(sent[0][0], 0x2E);
    const GpsWeekTime expected = SplitGpsSeconds(PcGpsSeconds(rig.pc.nowUtc()));
    EXPECT_EQ(GetU16(sent[0].data() + 5), expected.week);
    EXPECT_NEAR(GetSingle(sent[0].data() + 1), expected.timeOfWeek, 1.0);
    rig.from(kUnit, {0x4E, 'Y'});
    rig.run(AidingTimes::kUploadSettle + AidingTimes::kPoll);
    EXPECT_TRUE(rig.memo(kUnit).has("Uploading Time...Complete."));

    // 3: the position file's three singles; a second later the next job.
    rig.step(AidingTimes::kQueueStep);
    sent = rig.sent(kUnit);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], Cat({{0x32}, Single(0.7f), Single(-1.2f), Single(250.0f)}));
    rig.run(AidingTimes::kPositionSettle);
    EXPECT_TRUE(rig.memo(kUnit).has("Uploading Position...Complete."));

    // 4: the almanac file record by record, each on the last one's answer.
    rig.step(AidingTimes::kQueueStep);
    EXPECT_EQ(rig.memo(kUnit).last(), "Uploading Almanac...");
    const std::vector<uint8_t> alm = ReferenceAlmanacFile(Data());
    size_t at = 0;
    for (int record = 0; record < 35; ++record) {
        sent = rig.sent(kUnit);
        ASSERT_EQ(sent.size(), 1u) << record;
        DataRecord r;
        ASSERT_EQ(ReadDataRecord(alm.data(), alm.size(), at, r), RecordRead::Ok);
        at += r.size;
        uint8_t load[kDataLoadHeader + 255];
        const int n = BuildDataLoad(r.type, r.prn, r.data.data, uint8_t(r.data.length), load);
        ASSERT_EQ(sent[0], Bytes(load, load + n)) << record;
        rig.from(kUnit, {0x58, 0x03, r.type, r.prn, 0});
        rig.step();
    }
    EXPECT_TRUE(rig.memo(kUnit).has("Uploading Almanac...Complete."));

    // 5: every ephemeris; the last answer gives the button back.
    rig.step(AidingTimes::kQueueStep);
    for (int prn = 1; prn <= 32; ++prn) {
        sent = rig.sent(kUnit);
        ASSERT_EQ(sent.size(), 1u) << prn;
        EXPECT_EQ(sent[0][3], prn);
        EXPECT_EQ(sent[0].size(), size_t(kDataLoadHeader + kEphemerisDataLength));
        rig.from(kUnit, {0x58, 0x03, 0x06, uint8_t(prn), 0});
        rig.step();
    }
    EXPECT_EQ(rig.memo(kUnit).last(), "Uploading Ephemeris...Complete.");
    EXPECT_TRUE(tool.initializeEnabled());
    EXPECT_FALSE(tool.uploadQueue().busy);
}

TEST_F(ToolTest, AnUnansweredJobIsStartedThreeTimesThenFails)
{
    connectBoth();
    WriteReferenceFiles(rig.dir.path, Data());
    ASSERT_TRUE(tool.InitAlmanac());
    tool.Timer_ProcessUploads.start();
    rig.step(AidingTimes::kQueueStep);
    rig.sent(kUnit);
    // An answer for another satellite than the one loaded changes nothing.
    rig.from(kUnit, {0x58, 0x03, 0x03, 0x00, 0});
    rig.step();
    ASSERT_EQ(rig.sent(kUnit).size(), 1u);   // health answered: almanac PRN 1 goes
    rig.from(kUnit, {0x58, 0x03, 0x02, 0x02, 0});
    rig.step();
    EXPECT_TRUE(rig.sent(kUnit).empty());
    rig.run(AidingTimes::kAlmanacUpload * 3);
    const std::vector<std::string> expected = {"Uploading Almanac...Failed.  Retrying...",
                                               "Uploading Almanac...Failed.  Retrying...",
                                               "Uploading Almanac...Failed."};
    ASSERT_GE(rig.memo(kUnit).lines.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(rig.memo(kUnit).lines.end() - 3, rig.memo(kUnit).lines.end()), expected);
    EXPECT_FALSE(tool.uploadQueue().busy);
    // Each start began again with the health record.
    EXPECT_EQ(Count(rig.sent(kUnit), 0x38), 2);
}

TEST_F(ToolTest, ASingleSatellitesEphemerisLeavesTheButtonAlone)
{
    connectBoth();
    WriteReferenceFiles(rig.dir.path, Data());
    tool.Timer_ProcessUploads.start();
    rig.from(kUnit, {0x38, 0x01, 0x06, 0x07});
    rig.step(AidingTimes::kQueueStep);
    EXPECT_EQ(rig.memo(kUnit).last(), "Uploading Ephemeris for SV7...");
    // Records of other satellites are skipped: PRN 7's goes first.
    auto sent = rig.sent(kUnit);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0][3], 7);
    // "Initialize IndoorClock" while it runs: the running job goes on.
    ASSERT_TRUE(tool.InitializeIndoorClock());
    rig.from(kUnit, {0x58, 0x03, 0x06, 0x06, 0});   // not the one loaded
    rig.step();
    EXPECT_EQ(rig.memo(kUnit).last(), "Uploading Ephemeris for SV7...");
    rig.from(kUnit, {0x58, 0x03, 0x06, 0x07, 0});
    rig.step();
    EXPECT_TRUE(rig.memo(kUnit).has("Uploading Ephemeris for SV7...Complete."));
    EXPECT_FALSE(tool.initializeEnabled());
    rig.step(AidingTimes::kQueueStep);
    EXPECT_EQ(rig.memo(kUnit).last(), "Cold Resetting IndoorClock...");
}

TEST_F(ToolTest, FilesOfTheWrongSizeAreRefusedAndNothingIsSent)
{
    connectBoth();
    WriteFile(rig.dir.path / "pos1.dat", Bytes(11, 0x3F));
    Bytes eph = ReferenceEphemerisFile(Data());
    eph.pop_back();   // not whole records
    WriteFile(rig.dir.path / "eph1.dat", eph);
    GeodeticPosition p;
    EXPECT_FALSE(tool.ReadInitialPosition(p));
    EXPECT_EQ(rig.memo(kUnit).last(), "Could not read file.");

    tool.Timer_ProcessUploads.start();
    ASSERT_TRUE(tool.InitEphemeris());
    rig.step(AidingTimes::kQueueStep);
    EXPECT_EQ(rig.memo(kUnit).last(), "Uploading Ephemeris...Could not read file.");
    EXPECT_EQ(rig.memo(kRef).last(), "Could not read from file.");
    EXPECT_TRUE(rig.sent(kUnit).empty());
    EXPECT_FALSE(tool.uploadQueue().busy);
    EXPECT_FALSE(tool.Timer_UploadTimeout.isActive());
}

// A newer copy of the wrong size (another writer's, half made) gives way to
// the intact older one, and the memo says which was used.
// The time upload waits 3 s for its answer: not at 2999 ms, at 3000 ms; two
// retries, each 3 s, then it fails at 9 s.
TEST_F(ToolTest, TheTimeUploadTimesOutAfterThreeSecondsThreeTimes)
{
    connectBoth();
    tool.Timer_ProcessUploads.start();
    ASSERT_TRUE(tool.InitTime(0));
    rig.step(AidingTimes::kQueueStep);
    ASSERT_EQ(Count(rig.sent(kUnit), 0x2E), 1);
    for (int attempt = 1; attempt <= 3; ++attempt) {
        rig.step(2999);
        EXPECT_TRUE(rig.sent(kUnit).empty()) << attempt;
        EXPECT_EQ(rig.memo(kUnit).last(), "Uploading Time...") << attempt;
        rig.step(1);
        if (attempt < 3) {
            const std::vector<std::string>& lines = rig.memo(kUnit).lines;
            ASSERT_GE(lines.size(), 2u);
            EXPECT_EQ(lines[lines.size() - 2], "Uploading Time...Failed.  Retrying...") << attempt;
            EXPECT_EQ(Count(rig.sent(kUnit), 0x2E), 1) << attempt;
        }
    }
    EXPECT_EQ(rig.memo(kUnit).last(), "Uploading Time...Failed.");
    EXPECT_FALSE(tool.uploadQueue().busy);
    rig.run(10000);
    EXPECT_TRUE(rig.sent(kUnit).empty());
}

TEST_F(ToolTest, AWrongSizeNewerCopyGivesWayToTheIntactOlderOne)
{
    connectBoth();
    const auto older = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
    WriteFile(rig.dir.path / "pos1.dat", ReferencePositionFile(0.5f, 0.25f, 100.0f));
    WriteFile(rig.dir.path / "pos2.dat", Bytes(11, 0x3F));
    std::filesystem::last_write_time(rig.dir.path / "pos1.dat", older);
    GeodeticPosition p;
    ASSERT_TRUE(tool.ReadInitialPosition(p));
    EXPECT_EQ(p.latitude, 0.5f);
    EXPECT_EQ(p.altitude, 100.0f);
    EXPECT_EQ(rig.memo(kUnit).last(), " (pos2.dat is not a whole file: the older pos1.dat is used) ");

    const Bytes eph = ReferenceEphemerisFile(Data());
    WriteFile(rig.dir.path / "eph2.dat", eph);
    WriteFile(rig.dir.path / "eph1.dat", Bytes(eph.begin(), eph.end() - 1));
    std::filesystem::last_write_time(rig.dir.path / "eph2.dat", older);
    tool.Timer_ProcessUploads.start();
    ASSERT_TRUE(tool.InitEphemeris());
    rig.step(AidingTimes::kQueueStep);
    EXPECT_EQ(rig.memo(kUnit).last(),
              "Uploading Ephemeris... (eph1.dat is not a whole file: the older eph2.dat is used) ");
    const auto sent = rig.sent(kUnit);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0][3], 1);
}

TEST_F(ToolTest, AFileLongerThanItsImageIsCutAndOnlyWholeRecordsGo)
{
    connectBoth();
    // PRN 32's record is longer than usual: it runs past the 5504 bytes read.
    Bytes eph = ReferenceEphemerisFile(Data());
    eph.resize(31 * 172);
    const Bytes longer = Cat({{0x82, 0x06, 32, 200}, Bytes(200, 0x11), {0x83}});
    eph.insert(eph.end(), longer.begin(), longer.end());
    WriteFile(rig.dir.path / "eph1.dat", eph);
    tool.Timer_ProcessUploads.start();
    ASSERT_TRUE(tool.InitEphemeris());
    rig.step(AidingTimes::kQueueStep);
    const std::string line =
        "Uploading Ephemeris... (the file is longer than 5504 bytes: only the records within them are used) ";
    EXPECT_EQ(rig.memo(kUnit).last(), line);
    for (int prn = 1; prn <= 31; ++prn) {
        const auto sent = rig.sent(kUnit);
        ASSERT_EQ(sent.size(), 1u) << prn;
        EXPECT_EQ(sent[0][3], prn);
        rig.from(kUnit, {0x58, 0x03, 0x06, uint8_t(prn), 0});
        rig.step();
    }
    // Nothing is read past the image: the upload ends by its time-out.
    EXPECT_TRUE(rig.sent(kUnit).empty());
    rig.run(AidingTimes::kEphemerisAll * 3);
    EXPECT_EQ(rig.memo(kUnit).last(), line + "Failed.");
    EXPECT_TRUE(tool.initializeEnabled());
}

TEST_F(ToolTest, PositionUploadOfTheInitialPositionAsDoubles)
{
    connectBoth();
    WriteReferenceFiles(rig.dir.path, Data());
    GeodeticPosition p;
    ASSERT_TRUE(tool.ReadInitialPosition(p));
    EXPECT_FLOAT_EQ(float(p.latitude), 0.7f);
    tool.Timer_ProcessUploads.start();
    ASSERT_TRUE(tool.InitPosition(GeodeticPosition{0.5, 0.25, 10}));
    EXPECT_FALSE(tool.InitPosition(GeodeticPosition{0.5, 0.25, 10}));   // queued once
    rig.step(AidingTimes::kQueueStep);
    EXPECT_EQ(rig.sent(kUnit), (std::vector<Bytes>{Cat({{0x32}, Double(0.5), Double(0.25), Double(10)})}));
    EXPECT_TRUE(tool.uploadQueue().busy);   // the window goes on while it settles
    rig.run(AidingTimes::kPositionSettle);
    EXPECT_FALSE(tool.uploadQueue().busy);
}

// ---------------------------------------------------------------- downloads

TEST_F(ToolTest, CollectedRepliesAreCheckedAndKeptWithinTheImage)
{
    connectBoth();
    tool.Timer_ProcessDownloads.start();
    rig.from(kRef, GpsTime(200000, 2400, 18));   // no almanac yet: job 8 queued
    rig.step(AidingTimes::kQueueStep);
    EXPECT_EQ(rig.memo(kRef).last(), "Downloading Almanac...");
    EXPECT_EQ(rig.sent(kRef), (std::vector<Bytes>{{0x38, 0x01, 0x03, 0x00}}));
    uint8_t health[kHealthDataLength] = {};
    EncodeHealthRecord(Data().health, health);
    // n must match the reply's length.
    Bytes shortHealth = Cat({{0x58, 0x02, 0x03, 0x00, kHealthDataLength + 1}, Bytes(health, health + 37)});
    rig.from(kRef, shortHealth);
    rig.step();
    EXPECT_TRUE(rig.sent(kRef).empty());
    // Nor may it claim fewer bytes than the reply holds.
    Bytes longHealth = Cat({{0x58, 0x02, 0x03, 0x00, kHealthDataLength - 1}, Bytes(health, health + 37)});
    rig.from(kRef, longHealth);
    rig.step();
    EXPECT_TRUE(rig.sent(kRef).empty());
    // A health reply sent again and again: each asks for PRN 1, and none
    // is kept past the image's 2400 bytes.
    const Bytes reply = Cat({{0x58, 0x02, 0x03, 0x00, kHealthDataLength}, Bytes(health, health + 37)});
    for (int i = 0; i < 60; ++i)
        rig.from(kRef, reply);
    rig.step();
    EXPECT_EQ(rig.sent(kRef).size(), 60u);
    EXPECT_EQ(rig.memo(kRef).last(), "The almanac data would pass 2400 bytes: a record was left out.");
}

TEST_F(ToolTest, ThePcClockNeedsTheRightToSetIt)
{
    connectBoth();
    rig.pc.refuse = true;
    tool.Timer_ProcessDownloads.start();
    ASSERT_TRUE(tool.CollectData());
    rig.step(AidingTimes::kQueueStep);
    EXPECT_EQ(rig.sent(kRef), (std::vector<Bytes>{{0x21}}));
    rig.from(kRef, GpsTime(200018, 2400, 18));
    rig.from(kRef, GpsTime(200019, 2400, 18));
    rig.step();
    EXPECT_EQ(rig.memo(kRef).last(), "Could not set the PC clock: this needs the right to set the system clock.");
    rig.run(AidingTimes::kTimeToPc * 3);
    // The refusal is a line of its own; the time-out's word starts the next.
    const std::vector<std::string>& lines = rig.memo(kRef).lines;
    const auto refusal =
        std::find(lines.begin(), lines.end(), "Could not set the PC clock: this needs the right to set the system clock.");
    ASSERT_NE(refusal, lines.end());
    ASSERT_NE(refusal + 1, lines.end());
    EXPECT_EQ(*(refusal + 1), "Failed.  Retrying...");
    EXPECT_EQ(rig.memo(kRef).lines[rig.memo(kRef).lines.size() - 2], "Downloading Time to PC...Failed.");
    // The next job follows: no fix from the reference yet.
    EXPECT_EQ(rig.memo(kRef).last(), "Reference not outputting position fixes.");

    // Allowed: set from the time report, as UTC.
    rig.pc.refuse = false;
    tool.Disconnect(kRef);
    rig.connect(kRef, "/dev/ttyUSB1");
    rig.from(kRef, {0x47});
    rig.step();
    ASSERT_TRUE(tool.CollectData());
    rig.step(AidingTimes::kQueueStep);
    rig.from(kRef, GpsTime(200018.0f, 2400, 18));
    rig.step();
    ASSERT_EQ(rig.pc.sets.size(), 1u);
    // Week 2400, 200000 s: Tuesday 2026-01-06 07:33:20.
    EXPECT_EQ(rig.pc.sets[0].year, 2026);
    EXPECT_EQ(rig.pc.sets[0].month, 1);
    EXPECT_EQ(rig.pc.sets[0].day, 6);
    EXPECT_EQ(rig.pc.sets[0].dayOfWeek, 2);
    EXPECT_EQ(rig.pc.sets[0].hour, 7);
    EXPECT_EQ(rig.pc.sets[0].minute, 33);
    EXPECT_EQ(rig.pc.sets[0].second, 20);
    EXPECT_TRUE(rig.memo(kRef).has("Downloading Time to PC...Complete."));
}

// A clock a time daemon keeps is left alone: the job completes and says so.
TEST_F(ToolTest, AClockATimeDaemonKeepsIsNotSet)
{
    connectBoth();
    rig.pc.daemon = true;
    tool.Timer_ProcessDownloads.start();
    ASSERT_TRUE(tool.CollectData());
    rig.step(AidingTimes::kQueueStep);
    rig.from(kRef, GpsTime(200018.0f, 2400, 18));
    rig.step();
    EXPECT_TRUE(rig.pc.sets.empty());
    EXPECT_TRUE(rig.memo(kRef).has("Downloading Time to PC...The PC clock is kept by a time daemon: left as it is. Complete."))
        << rig.memo(kRef).last();
}

// ---------------------------------------------------------------- simulated devices

namespace {
// The tool against a simulated indoor clock and reference in this process;
// simulated time moves with the tool's clock. The reference starts at the
// date of a fake clock (a reference takes its time from a clock).
struct SimRig {
    static SimOptions Role(SimRole role, uint32_t seed, std::vector<SimDrop> drops = {},
                           const SystemClock* clock = nullptr)
    {
        SimOptions o;
        o.seed = seed;
        o.aiding.role = role;
        o.aiding.drops = std::move(drops);
        o.clock = clock;
        return o;
    }
    FakeSystemClock referenceDate{kAidingStartUnixMs};
    SimTransport unit, ref;
    AidingRig rig;
    SimRig(std::vector<SimDrop> unitDrops = {})
        : unit(Role(SimRole::IndoorClock, 3, std::move(unitDrops))),
          ref(Role(SimRole::Reference, 4, {}, &referenceDate)), rig(&unit, &ref)
    {
        rig.connect(kUnit, "sim-indoor-clock");
        rig.connect(kRef, "sim-reference");
    }
    bool runUntil(const std::function<bool()>& done, int64_t maxMs)
    {
        for (int64_t t = 0; t < maxMs; t += AidingTimes::kPoll) {
            unit.advance(0.1);
            ref.advance(0.1);
            rig.step();
            if (done())
                return true;
        }
        return false;
    }
};
} // namespace

TEST(ToolOnSimulatedDevices, CollectThenInitializeRunToComplete)
{
    SimRig s;
    IndoorClockTool& tool = *s.rig.tool;
    ASSERT_TRUE(s.runUntil([&] { return tool.view(kRef).connected && tool.view(kUnit).connected; }, 3000));

    int collected = -1;
    tool.CollectReferenceData([&](bool ok) { collected = ok; });
    ASSERT_TRUE(s.runUntil([&] { return collected >= 0; }, 120000)) << s.rig.memo(kRef).last();
    EXPECT_EQ(collected, 1);
    for (const char* line : {"Downloading Time to PC...Complete.", "Downloading Position...Complete.",
                             "Downloading Almanac...Complete.", "Downloading Ephemeris...Complete."})
        EXPECT_TRUE(s.rig.memo(kRef).has(line)) << line;
    EXPECT_TRUE(tool.collectEnabled());
    // The files hold exactly what the reference sent; the PC clock took its time.
    const SimSystemData& d = s.ref.receiver().aiding()->data();
    const fs::path dir = s.rig.dir.path;
    const fs::path alm = fs::exists(dir / "alm2.dat") ? dir / "alm2.dat" : dir / "alm1.dat";
    EXPECT_EQ(ReadFile(alm), ReferenceAlmanacFile(d));
    EXPECT_EQ(ReadFile(dir / "eph1.dat"), ReferenceEphemerisFile(d));
    ASSERT_EQ(ReadFile(dir / "pos1.dat").size(), 12u);
    ASSERT_FALSE(s.rig.pc.sets.empty());
    const SimStatus& rs = s.ref.receiver().status();
    EXPECT_NEAR(PcGpsSeconds(s.rig.pc.nowUtc()), double(rs.week) * 604800 + rs.timeOfWeek - rs.utcOffset, 3);

    int initialized = -1;
    tool.InitializeFromReferenceFiles([&](bool ok) { initialized = ok; });
    ASSERT_TRUE(s.runUntil([&] { return initialized >= 0; }, 120000)) << s.rig.memo(kUnit).last();
    EXPECT_EQ(initialized, 1);
    for (const char* line : {"Cold Resetting IndoorClock...Complete.", "Uploading Time...Complete.",
                             "Uploading Position...Complete.", "Uploading Almanac...Complete.",
                             "Uploading Ephemeris...Complete."})
        EXPECT_TRUE(s.rig.memo(kUnit).has(line)) << line;
    const SimLoadedData& loaded = s.unit.receiver().aiding()->loaded();
    EXPECT_EQ(loaded.coldResets, 1);
    EXPECT_EQ(loaded.timeSets, 1);
    EXPECT_EQ(loaded.positions, 1);
    EXPECT_TRUE(loaded.health && loaded.ionosphere && loaded.utc);
    EXPECT_EQ(loaded.almanacCount(), 32);
    EXPECT_EQ(loaded.ephemerisCount(), 32);
    uint8_t eph9[kEphemerisDataLength];
    EncodeEphemerisRecord(d.ephemeris[8], eph9);
    EXPECT_EQ(loaded.ephemerisBytes[9], Bytes(eph9, eph9 + kEphemerisDataLength));
    EXPECT_TRUE(tool.initializeEnabled());
}

TEST(ToolOnSimulatedDevices, ADroppedAnswerFailsItsJobAndTheSequenceGoesOn)
{
    SimDrop timeAnswer;
    timeAnswer.id = 0x4E;
    SimRig s({timeAnswer});
    IndoorClockTool& tool = *s.rig.tool;
    WriteReferenceFiles(s.rig.dir.path, s.ref.receiver().aiding()->data());
    ASSERT_TRUE(s.runUntil([&] { return tool.view(kUnit).connected; }, 3000));
    int initialized = -1;
    tool.InitializeFromReferenceFiles([&](bool ok) { initialized = ok; });
    ASSERT_TRUE(s.runUntil([&] { return initialized >= 0; }, 180000));
    EXPECT_EQ(initialized, 0);
    EXPECT_TRUE(s.rig.memo(kUnit).has("Uploading Time...Failed."));
    EXPECT_TRUE(s.rig.memo(kUnit).has("Uploading Ephemeris...Complete."));
    EXPECT_EQ(s.unit.receiver().aiding()->loaded().ephemerisCount(), 32);
    EXPECT_EQ(s.unit.receiver().aiding()->dropped(), 3u);
}
