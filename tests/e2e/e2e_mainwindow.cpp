// The whole program against the simulated receiver over a real
// pseudo-terminal: QuorlanApp with the Qt serial transport, started as
// `quorlanmon --simulate` would be, with the simulator running fast so that
// a few real seconds hold a minute of receiver time.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTimer>
#include <ctime>
#include <functional>
#include <memory>

#include "app/MainForm.h"
#include "app/QuorlanApp.h"
#include "ui/Widgets.h"
#include "display/StatusTexts.h"
#include "platform/Text.h"
#include "sim/SimPtyServer.h"
#include "support/EventLoop.h"
#include "support/RunningProgram.h"
#include "zelk/ZelkLink.h"

namespace {

// Processor time the calling thread has used, milliseconds.
double ThreadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

struct Program : RunningProgram {
    explicit Program(const std::string& scenario)
        : RunningProgram({"--simulate", "--scenario", scenario, "--speed", "40", "--seed", "7"})
    {
    }
    SimPtyServer& sim() { return *app->simulator(); }
    // Waits until the receiver has run `seconds` simulated seconds, then
    // stops its time and lets the monitor drain the line, so that the panels
    // and the simulator agree on the last report.
    void runAndHold(uint64_t seconds)
    {
        ASSERT_TRUE(WaitFor([&] { return sim().receiver().status().elapsed >= seconds; }, 80000));
        hold(sim());
    }
    // Stops the receiver's time and waits until the monitor has shown its
    // last second: nothing held back by the simulator, the time on the panel.
    // The wait is long enough for a starved process.
    void hold(SimPtyServer& s)
    {
        s.setPaused(true);
        ASSERT_TRUE(WaitFor([&] {
            return s.bytesHeld() == 0 && text("Panel_Tow") == QString::number(s.receiver().status().timeOfWeek);
        }, 60000));
    }
};

} // namespace

TEST(MainWindowE2E, StatusPanelShowsTheSimulatedReceiver)
{
    Program p("timing");
    ASSERT_TRUE(p.started);
    EXPECT_TRUE(p.app->link().mainPort().open);
    EXPECT_EQ(p.main().currentDevice(), p.app->simulatorDevice());
    EXPECT_TRUE(p.text("Panel_Serial").startsWith(Q(p.app->simulatorDevice()) + " 9600 8-"));

    p.runAndHold(30);
    const SimStatus& s = p.sim().receiver().status();
    EXPECT_EQ(p.text("Panel_Tow"), QString::number(s.timeOfWeek));
    EXPECT_EQ(p.text("Panel_Week"), QString::number(s.week));
    EXPECT_EQ(p.text("Panel_Time"), Q(Fmt("%02d:%02d:%02d", s.hours, s.minutes, s.seconds)));
    EXPECT_EQ(p.text("Panel_Date"), Q(DateText(s.day, s.month, s.year)));
    EXPECT_EQ(p.text("Label_TMode1"), QString(TimingModeText(s.timingFlags)));
    EXPECT_EQ(p.text("Panel_RMode"), Q(ReceiverModeText(s.receiverMode)));
    EXPECT_EQ(p.text("Panel_Stat2"), Q(GpsStatusText(s.gpsStatus)));
    EXPECT_EQ(p.text("Panel_Survey"), QString::number(s.surveyProgress));
    EXPECT_EQ(p.text("Panel_LatDec"), Q(Fmt("%0.6lf", s.latitude * kRadToDeg)));
    EXPECT_EQ(p.text("Panel_LonDec"), Q(Fmt("%0.6lf", s.longitude * kRadToDeg)));
    EXPECT_EQ(p.text("Panel_Alt"), Q(Fmt("%0.2lf", s.altitude)));
    // After half a minute the receiver tracks satellites and fixes.
    EXPECT_EQ(p.text("Panel_Stat2"), QString("(0) Doing Fixes"));

    // A timing receiver keeps the timing appearance.
    EXPECT_FALSE(p.main().frequencyReference());
    EXPECT_TRUE(p.main().timingMenuBar()->isVisibleTo(&p.main()));
    EXPECT_FALSE(p.main().freqMenuBar()->isVisibleTo(&p.main()));
    EXPECT_FALSE(p.main().findChild<QGroupBox*>("GroupBox_DiscStatus")->isVisibleTo(&p.main()));
    EXPECT_EQ(p.text("Label_Bias"), QString("Bias"));
}

TEST(MainWindowE2E, FrequencyReferenceSwitchesTheUnitKind)
{
    Program p("freqref");
    ASSERT_TRUE(p.started);
    p.main().show();
    EXPECT_FALSE(p.main().frequencyReference());   // every start is a timing receiver
    const int timingHeight = p.main().height();

    p.runAndHold(20);
    EXPECT_TRUE(p.main().frequencyReference());
    EXPECT_FALSE(p.main().timingMenuBar()->isVisible());
    EXPECT_TRUE(p.main().freqMenuBar()->isVisible());
    EXPECT_TRUE(p.main().findChild<QGroupBox*>("GroupBox_DiscStatus")->isVisible());
    EXPECT_GT(p.main().height(), timingHeight);
    EXPECT_EQ(p.text("Label_Bias"), QString("PPS"));
    EXPECT_EQ(p.text("Label_BiasRate"), QString("Frequency"));

    const SimStatus& s = p.sim().receiver().status();
    EXPECT_EQ(p.text("Panel_DiscMode"), Q(DiscModeText(s.discMode)));
    EXPECT_EQ(p.text("Panel_DiscActivity"), Q(DiscActivityText(s.discActivity)));
    EXPECT_EQ(p.text("Panel_DACVoltage"), Q(Fmt("%0.6f", double(s.dacVoltage))));
    EXPECT_EQ(p.text("Panel_Holdover"), QString::number(s.holdover));
}

TEST(MainWindowE2E, PulledDeviceClosesTheChannelAndThePortCanBeChosenAgain)
{
    Program p("timing");
    ASSERT_TRUE(p.started);
    ZelkLink& link = p.app->link();
    p.runAndHold(5);
    ASSERT_TRUE(link.mainPort().open);
    ASSERT_FALSE(p.text("Panel_Tow").isEmpty());

    // The device goes away while the port is open.
    p.sim().stop();
    ASSERT_TRUE(WaitFor([&] { return !link.mainPort().open; }, 30000));
    EXPECT_EQ(p.text("Panel_Serial"), QString("No Com Port"));
    EXPECT_EQ(p.main().currentPort(), 0);
    EXPECT_TRUE(p.main().currentDevice().empty());

    // The program keeps running: its timers fire and nothing spins. A
    // spinning loop would spend the wait's time on the processor; a loaded
    // machine only makes the wait longer, so the processor time is measured.
    const double cpuBefore = ThreadCpuMs();
    bool fired = false;
    QEventLoop idle;
    QTimer::singleShot(200, &idle, [&] {
        fired = true;
        idle.quit();
    });
    QTimer::singleShot(20000, &idle, &QEventLoop::quit);
    idle.exec();
    EXPECT_TRUE(fired);
    EXPECT_LT(ThreadCpuMs() - cpuBefore, 100);
    p.main().runMenuHandler("MenuItem_SaveConfigClick");   // dropped without a port
    EXPECT_FALSE(link.mainPort().open);

    // A receiver appears again: the pop-up offers it and it opens.
    SimOptions so;
    so.scenario = "timing";
    so.speed = 40;
    SimPtyServer second(so);
    std::string why;
    ASSERT_TRUE(second.start(&why)) << why;
    const std::string device = second.devicePath().toStdString();
    p.extraPorts = {device};
    p.main().PopupMenu_ComPortsPopup();
    QAction* choice = nullptr;
    for (QAction* a : p.main().comPortPopup()->actions())
        if (a->data().toString().toStdString() == device)
            choice = a;
    ASSERT_NE(choice, nullptr);
    EXPECT_FALSE(choice->isChecked());
    choice->trigger();
    EXPECT_TRUE(link.mainPort().open);
    EXPECT_EQ(p.main().currentDevice(), device);
    EXPECT_TRUE(p.text("Panel_Serial").startsWith(Q(device) + " "));

    // Reports flow again from the new device.
    ASSERT_TRUE(WaitFor([&] { return second.receiver().status().elapsed >= 4; }, 30000));
    p.hold(second);
    p.main().close();
    second.stop();
}

// The screenshot options beside the first-argument forms.
TEST(MainWindowE2E, ScreenshotWindowOption)
{
    struct Case {
        std::vector<std::string> args;
        bool error;
        std::string window;
        bool developer;
        int port;
    };
    const Case cases[] = {
        {{"-d5", "--screenshot", "a.png", "--screenshot-window", "MenuItem_PlotsClick"}, false, "MenuItem_PlotsClick", true, 5},
        {{"--screenshot-window=MenuItem_GPSRcvrClick", "/p3", "--screenshot=a.png"}, false, "MenuItem_GPSRcvrClick", false, 3},
        {{"--screenshot-window", "MenuItem_GPSRcvrClick"}, true, "", false, 0},   // nothing to save to
        {{"--screenshot", "a.png", "--screenshot-window"}, true, "", false, 0},     // no handler
        {{"--screenshot", "a.png", "--screenshot-window="}, true, "", false, 0},
    };
    for (const Case& c : cases) {
        const CommandLine cmd = ParseCommandLine(c.args);
        EXPECT_EQ(!cmd.error.empty(), c.error) << c.args[0] << ": " << cmd.error;
        if (c.error)
            continue;
        EXPECT_EQ(cmd.screenshotWindow, c.window);
        EXPECT_EQ(cmd.developerMode, c.developer);
        EXPECT_EQ(cmd.startPort, c.port);
    }
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
