// The IndoorClock window end to end: its two devices, a simulated indoor
// clock unit and a simulated reference receiver, each on a pseudo-terminal
// of its own and run in this process at many times real speed, while the
// main port keeps monitoring a third simulated receiver; and once with the
// indoor clock on the main port itself. "Collect Data" and then "Initialize
// IndoorClock" run to "Complete." with the tool's time-outs on a test clock.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "app/ComPortForm.h"
#include "app/MainForm.h"
#include "app/QuorlanApp.h"
#include "indoorclock/IndoorClock.h"
#include "logging/RawPkts.h"
#include "platform/Prompter.h"
#include "platform/QtSerialTransport.h"
#include "sim/SimPtyServer.h"
#include "support/AidingFixture.h"
#include "support/EventLoop.h"
#include "ui/Widgets.h"
#include "zelk/ZelkLink.h"

namespace fs = std::filesystem;

namespace {
constexpr double kSpeed = 20;

std::vector<uint8_t> ReadFile(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// A reference receiver's time follows `clock`; the others run at kSpeed.
std::unique_ptr<SimPtyServer> StartSim(SimRole role, uint32_t seed, const SystemClock* clock = nullptr)
{
    SimOptions o;
    o.speed = kSpeed;
    o.seed = seed;
    o.aiding.role = role;
    o.clock = clock;
    auto sim = std::make_unique<SimPtyServer>(o);
    std::string error;
    EXPECT_TRUE(sim->start(&error)) << error;
    return sim;
}

class IndoorClockE2E : public ::testing::Test {
protected:
    void start(bool shareMain)
    {
        m_unit = StartSim(SimRole::IndoorClock, 12);
        // The reference's time is the fake PC clock's, on the test clock:
        // it and the PC agree whatever the machine's load.
        m_ref = StartSim(SimRole::Reference, 13, &m_pc);
        m_monitored = shareMain ? nullptr : StartSim(SimRole::Receiver, 11);
        m_link = std::make_unique<ZelkLink>(&m_mainTransport);
        const std::string mainDevice = (shareMain ? m_unit : m_monitored)->devicePath().toStdString();
        std::string error;
        ASSERT_EQ(m_link->OpenMain(0, mainDevice, PortSettings{}, &error), 0) << error;
        m_settings.setValue("indclk_file_loc", m_dir.str());
        IndoorClockServices s;
        s.indoorClock = &m_unitTransport;
        s.reference = &m_refTransport;
        s.clock = &m_clock;
        s.systemClock = &m_pc;
        s.settings = &m_settings;
        s.choosePort = [this](int mode, PortSettings&, std::string& device) {
            device = (mode == 1 ? m_unit : m_ref)->devicePath().toStdString();
            return true;
        };
        m_form = std::make_unique<TForm_IndoorClock>(*m_link, m_prompter, s);
        m_form->show();
        click("Button_SetIndclkCom");
        click("Button_SetRefCom");
        ASSERT_TRUE(waitFor([&] { return tool().view(AidingSide::IndoorClock).connected &&
                                         tool().view(AidingSide::Reference).connected; }));
    }
    void TearDown() override
    {
        m_form.reset();
        if (m_link)
            m_link->CloseMain();
        m_link.reset();
        m_unit.reset();
        m_ref.reset();
        m_monitored.reset();
    }

    IndoorClockTool& tool() { return m_form->tool(); }
    void click(const char* name) { m_form->findChild<QPushButton*>(name)->click(); }
    bool enabled(const char* name) { return m_form->findChild<QPushButton*>(name)->isEnabled(); }
    QString memo(const char* name) { return m_form->findChild<QPlainTextEdit*>(name)->toPlainText(); }

    // Both ends run: the main timer ticks the link, and the tool's clock
    // moves 100 ms per turn (about ten times real time).
    bool waitFor(const std::function<bool()>& done, int realMs = 20000)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < realMs) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            m_link->Tick();
            m_clock.advance(AidingTimes::kPoll);
            tool().poll();
            if (done())
                return true;
            QTest::qWait(5);
        }
        return done();
    }

    // "Collect Data" to its end, then checks what it collected.
    void collect()
    {
        click("Button_Collect");
        ASSERT_FALSE(enabled("Button_Collect"));
        ASSERT_TRUE(waitFor([&] { return enabled("Button_Collect"); })) << memo("Memo_RefStatus").toStdString();
        const QString ref = memo("Memo_RefStatus");
        for (const char* line : {"Downloading Time to PC...Complete.", "Downloading Position...Complete.",
                                 "Downloading Almanac...Complete.", "Downloading Ephemeris...Complete."})
            EXPECT_TRUE(ref.contains(line)) << line << "\n" << ref.toStdString();
        EXPECT_FALSE(ref.contains("Failed")) << ref.toStdString();
        const SimSystemData& d = m_ref->receiver().aiding()->data();
        const FileBytes alm = ReadNewerFile(m_dir.str(), ReferencePair::Almanac);
        EXPECT_EQ(alm.bytes, ReferenceAlmanacFile(d));
        EXPECT_EQ(ReadFile(m_dir.path / "eph1.dat"), ReferenceEphemerisFile(d));
        ReferencePosition pos;
        ASSERT_TRUE(ReadReferencePosition(m_dir.str(), pos));
        EXPECT_NEAR(pos.latitude, m_ref->receiver().status().latitude, 1e-5);
        EXPECT_NEAR(pos.longitude, m_ref->receiver().status().longitude, 1e-5);
        // The PC clock (a fake) took the reference's UTC time.
        ASSERT_FALSE(m_pc.sets.empty());
        const SimStatus& rs = m_ref->receiver().status();
        EXPECT_NEAR(PcGpsSeconds(m_pc.nowUtc()), double(rs.week) * 604800 + rs.timeOfWeek - rs.utcOffset, 5);
    }

    // "Initialize IndoorClock" to its end, then checks what the unit was given.
    void initialize()
    {
        click("Button_Initialize");
        ASSERT_FALSE(enabled("Button_Initialize"));
        ASSERT_TRUE(waitFor([&] { return enabled("Button_Initialize"); })) << memo("Memo_IndClkStatus").toStdString();
        const QString unit = memo("Memo_IndClkStatus");
        for (const char* line : {"Cold Resetting IndoorClock...Complete.", "Uploading Time...Complete.",
                                 "Uploading Position...Complete.", "Uploading Almanac...Complete.",
                                 "Uploading Ephemeris...Complete."})
            EXPECT_TRUE(unit.contains(line)) << line << "\n" << unit.toStdString();
        const SimLoadedData& loaded = m_unit->receiver().aiding()->loaded();
        EXPECT_EQ(loaded.coldResets, 1);
        EXPECT_EQ(loaded.timeSets, 1);
        EXPECT_EQ(loaded.positions, 1);
        EXPECT_TRUE(loaded.health && loaded.ionosphere && loaded.utc);
        EXPECT_EQ(loaded.almanacCount(), 32);
        EXPECT_EQ(loaded.ephemerisCount(), 32);
        // The time uploaded is the PC's, which the reference set.
        EXPECT_NEAR(double(loaded.lastWeek) * 604800 + loaded.lastTimeOfWeek, PcGpsSeconds(m_pc.nowUtc()), 30);
    }

    ManualClock m_clock;
    FakeSystemClock m_pc{kAidingStartUnixMs, &m_clock};
    MemorySettings m_settings;
    ScriptedPrompter m_prompter;
    ScratchDir m_dir;
    QtSerialTransport m_mainTransport, m_unitTransport, m_refTransport;
    std::unique_ptr<SimPtyServer> m_unit, m_ref, m_monitored;
    std::unique_ptr<ZelkLink> m_link;
    std::unique_ptr<TForm_IndoorClock> m_form;
};
} // namespace

TEST_F(IndoorClockE2E, CollectThenInitializeWhileTheMainPortMonitorsAThirdReceiver)
{
    start(false);
    EXPECT_FALSE(tool().sharesMainPort(AidingSide::IndoorClock));
    collect();
    initialize();
    // The main port saw its own receiver only: neither device's reports
    // reached the main decoders.
    ASSERT_TRUE(waitFor([&] { return m_link->state().supplementalCount > 0; }));
    const double lat = m_link->state().supplemental.latitude * kDegToRad;
    EXPECT_NEAR(lat, m_monitored->receiver().status().latitude, 1e-6);
    EXPECT_GT(std::abs(lat - m_ref->receiver().status().latitude), 1e-3);
    EXPECT_GT(std::abs(lat - m_unit->receiver().status().latitude), 1e-3);
}

TEST_F(IndoorClockE2E, TheIndoorClockSharesTheMainPort)
{
    start(true);
    EXPECT_TRUE(tool().sharesMainPort(AidingSide::IndoorClock));
    EXPECT_FALSE(m_unitTransport.isOpen());
    collect();
    initialize();
    // The main decoders saw the unit's reports as well.
    EXPECT_GT(m_link->state().supplementalCount, 0u);
    click("Button_DisconnectIndClk");
    EXPECT_TRUE(m_link->mainPort().open);
    const uint32_t before = m_link->state().supplementalCount;
    ASSERT_TRUE(waitFor([&] { return m_link->state().supplementalCount > before; }));
    EXPECT_EQ(m_form->findChild<TPanel*>("Panel_IndClkPort")->text(), QString("Port: Idle"));
}

// The whole program with --simulate: "ZELK Aiding..." shows the tool and the
// raw view's channel boxes; the COM-port dialog of "Set Com" lists the
// simulator's three devices, and the reference chosen there connects.
TEST(IndoorClockProgram, ZelkAidingAgainstTheSimulatorsDevices)
{
    QTemporaryDir dir;
    MemorySettings settings;
    AppOptions o;
    o.command = ParseCommandLine({"--simulate", "--speed", "20", "--seed", "3"});
    o.iniPath = dir.filePath("quorlanmon.INI").toStdString();
    o.ports.list = [] { return std::vector<std::string>{}; };
    o.userSettings = &settings;
    QuorlanApp app(o);
    std::string error;
    ASSERT_TRUE(app.start(&error)) << error;
    app.mainForm().runMenuHandler("MenuItem_ZelkAidingClick");
    TForm_IndoorClock& w = app.indoorClockForm();
    ASSERT_TRUE(w.isVisible());
    EXPECT_FALSE(app.rawPacketsForm().findChild<QCheckBox*>("CheckBox_ICM")->isHidden());

    const std::string reference = app.simulatedReference()->devicePath().toStdString();
    QStringList listed;
    QTimer::singleShot(0, [&] {
        auto* dlg = &app.comPortForm();
        auto* list = dlg->findChild<QComboBox*>("ComboBox_ComPort");
        for (int i = 0; i < list->count(); ++i)
            listed << list->itemText(i);
        list->setEditText(QString::fromStdString(reference));
        dlg->Button_OkClick();
    });
    w.findChild<QPushButton*>("Button_SetRefCom")->click();
    // The three devices of the simulator, and the port of the stored settings.
    for (const std::string& d : app.simulatorDevices())
        EXPECT_TRUE(listed.contains(QString::fromStdString(d))) << d << ": " << listed.join(" ").toStdString();
    EXPECT_TRUE(listed.contains("COM1"));
    EXPECT_TRUE(WaitFor([&] { return w.tool().view(AidingSide::Reference).connected; }, 5000));
    EXPECT_EQ(w.findChild<TPanel*>("Panel_RefStatus")->text(), QString("Connected"));
    EXPECT_TRUE(app.link().mainPort().open);   // the main window keeps the receiver
    w.tool().Disconnect(AidingSide::Reference);
    w.close();
    app.mainForm().close();
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
