// The RF front-end windows against the simulated receiver over a real
// pseudo-terminal: the register editor reads the simulated chip's registers
// into its controls and writes changed words that later reads give back;
// the spectrum analyzer finds the simulator's tone at its frequency and keeps
// capturing in continuous mode while the window stays responsive.
#include <gtest/gtest.h>

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QSignalBlocker>
#include <QtTest>

#include <functional>
#include <memory>

#include "app/MainForm.h"
#include "app/QuorlanApp.h"
#include "ui/Widgets.h"
#include "platform/QtSerialTransport.h"
#include "rf/MaximRF.h"
#include "rf/RfWindows.h"
#include "rf/SpectrumAnalyzer.h"
#include "sim/SimPtyServer.h"
#include "zelk/Commands.h"
#include "zelk/ZelkLink.h"
#include "support/Hold.h"

namespace {
template <typename T>
T* Find(QWidget* root, const char* name)
{
    T* w = root->findChild<T*>(name);
    if (!w)
        ADD_FAILURE() << "no widget " << name;
    return w;
}
QString Text(QWidget* root, const char* edit) { return Find<QLineEdit>(root, edit)->text(); }
QColor Base(QWidget* root, const char* edit) { return Find<QLineEdit>(root, edit)->palette().color(QPalette::Base); }
QString PeakText(QWidget* root) { return Find<TPanel>(root, "Panel_FreqPeak")->text(); }

class RfE2E : public ::testing::Test {
protected:
    void start(double toneKHz)
    {
        SimOptions options;
        options.speed = 20;
        options.seed = 11;
        options.toneKHz = toneKHz;
        m_sim = std::make_unique<SimPtyServer>(options);
        std::string error;
        ASSERT_TRUE(m_sim->start(&error)) << error;
        m_link = std::make_unique<ZelkLink>(&m_transport);
        ASSERT_EQ(m_link->OpenMain(1, m_sim->devicePath().toStdString(), PortSettings{}, &error), 0) << error;
        m_windows = std::make_unique<RfWindows>(*m_link);
    }
    void TearDown() override
    {
        m_windows.reset();
        if (m_link)
            m_link->CloseMain();
        m_link.reset();
        m_sim.reset();
    }

    // Both ends run, the link ticking every 10 ms as the main timer would,
    // until `done` holds; false after `ms` of real time (long enough for a
    // starved process).
    bool waitFor(const std::function<bool()>& done, int ms = 30000)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < ms) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            m_link->Tick();
            if (done())
                return true;
            QTest::qWait(10);
        }
        return done();
    }
    const SimFrontEnd& frontEnd() { return m_sim->receiver().frontEnd(); }

    QtSerialTransport m_transport;
    std::unique_ptr<SimPtyServer> m_sim;
    std::unique_ptr<ZelkLink> m_link;
    std::unique_ptr<RfWindows> m_windows;
};

TEST_F(RfE2E, RegistersReadWrittenAndReadBack)
{
    start(300);
    TForm_MaximRF* w = m_windows->maximRF();
    // The reads of the "Configuration" page at window show.
    m_windows->showMaximRF();
    ASSERT_TRUE(waitFor([&] {
        return Base(w, "Edit_CONF1") == Base(w, "Edit_ILNA1") && Base(w, "Edit_CONF3") == Base(w, "Edit_ILNA1");
    }));
    EXPECT_EQ(Text(w, "Edit_CONF1"), "A2A5CA5");
    EXPECT_EQ(Text(w, "Edit_CONF2"), "804128C");
    EXPECT_EQ(Text(w, "Edit_CONF3"), "B4FF87E");

    // A changed field goes out as its register's word; the chip keeps it.
    Find<QLineEdit>(w, "Edit_FCEN")->setText("12");
    ASSERT_TRUE(waitFor([&] { return frontEnd().reg(0) == 0xA2A5985; }));
    Find<QCheckBox>(w, "CheckBox_STRMSTOP")->setChecked(true);
    ASSERT_TRUE(waitFor([&] { return frontEnd().reg(2) == 0xB4FFA7E; }));

    // The other page reads its six registers; one written by hand reads back.
    w->pages()->setCurrentIndex(1);
    ASSERT_TRUE(waitFor([&] { return Base(w, "Edit_TEST2") == Base(w, "Edit_NDIV"); }));
    EXPECT_EQ(Text(w, "Edit_NDIV"), "26257");
    EXPECT_EQ(Text(w, "Edit_MCNT"), "4082");
    EXPECT_EQ(Text(w, "Edit_FDIV"), "80000");
    Find<QLineEdit>(w, "Edit_TEST2")->setText("14C0402");
    QTest::mouseClick(Find<QPushButton>(w, "Button_SendTEST2"), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return frontEnd().reg(9) == 0x14C0402; }));
    Find<QLineEdit>(w, "Edit_TEST2")->setText("0");
    QTest::mouseClick(Find<QPushButton>(w, "Button_ReadTEST2"), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return Text(w, "Edit_TEST2") == "14C0402"; }));

    // Back on the first page the fresh reads show what was written: the
    // controls are first set to other values (without composing a write),
    // so only a read can bring the written ones back.
    Find<QLineEdit>(w, "Edit_CONF3")->setText("0");
    {
        QSignalBlocker fcen(Find<QLineEdit>(w, "Edit_FCEN")), stop(Find<QCheckBox>(w, "CheckBox_STRMSTOP"));
        Find<QLineEdit>(w, "Edit_FCEN")->setText("0");
        Find<QCheckBox>(w, "CheckBox_STRMSTOP")->setChecked(false);
    }
    w->pages()->setCurrentIndex(0);
    ASSERT_TRUE(waitFor([&] { return Text(w, "Edit_CONF3") == "B4FFA7E" && Base(w, "Edit_CONF3") != Colors::Yellow; }));
    EXPECT_TRUE(Find<QCheckBox>(w, "CheckBox_STRMSTOP")->isChecked());
    EXPECT_EQ(Text(w, "Edit_FCEN"), "12");
}

TEST_F(RfE2E, SpectrumFindsTheToneAndRunsContinuously)
{
    start(437);
    TForm_Spectrum* w = m_windows->spectrum();
    m_windows->showSpectrum();
    // Snapshots asked for; with as many received, none is under way.
    uint32_t asked = 0;
    Hold(m_link->events.rawPacket.connect([&](PortChannel&, int id, int n, const uint8_t* p, int dir) {
        asked += dir == 0 && id == 0x3F && n >= 2 && p[0] == 0x01 && p[1] == 0x1D;
    }));
    RequestSpectrum(*m_link);   // as the menu item does after showing the window
    ASSERT_TRUE(waitFor([&] { return w->snapshot().count() >= 1; }));
    EXPECT_EQ(PeakText(w), "437 kHz");
    EXPECT_GT(w->snapshot().stats().peak - w->snapshot().stats().mean, 20);

    // Continuous: every plot asks for the next snapshot; the events of the
    // window keep being served between them (a 20 ms timer fires about 25
    // times in the half second five snapshots take on an idle machine).
    const uint32_t first = w->snapshot().count();
    int ticks = 0;
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] { ++ticks; });
    probe.start(20);
    EXPECT_TRUE(waitFor([&] { return w->snapshot().count() >= first + 5 && ticks > 3; }));
    EXPECT_EQ(PeakText(w), "437 kHz");

    // Unchecked, the cycle ends after the snapshot under way: it comes, and
    // nothing is asked for after it.
    Find<QCheckBox>(w, "CheckBox_Continuous")->setChecked(false);
    ASSERT_TRUE(waitFor([&] { return w->snapshot().count() == asked; }));
    const uint32_t stopped = w->snapshot().count();
    waitFor([] { return false; }, 400);
    EXPECT_EQ(asked, stopped);
    EXPECT_EQ(w->snapshot().count(), stopped);
    QTest::mouseClick(Find<QPushButton>(w, "Button_Capture"), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return w->snapshot().count() == stopped + 1; }));
}

// The whole program: the menu item opens the window and asks for the first
// snapshot, which shows the simulator's default tone.
TEST(RfProgram, MenuOpensTheAnalyzerOnTheSimulatedTone)
{
    QTemporaryDir dir;
    AppOptions o;
    o.command = ParseCommandLine({"--simulate", "--speed", "20", "--seed", "5"});
    o.iniPath = dir.filePath("quorlanmon.INI").toStdString();
    o.ports.list = [] { return std::vector<std::string>{}; };
    QuorlanApp app(o);
    std::string error;
    ASSERT_TRUE(app.start(&error)) << error;
    app.mainForm().runMenuHandler("MenuItem_RfSpectrumAnalyzerClick");
    TForm_Spectrum* w = app.rfWindows().spectrum();
    EXPECT_TRUE(w->isVisible());
    QElapsedTimer t;
    t.start();
    while (w->snapshot().count() == 0 && t.elapsed() < 50000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_GE(w->snapshot().count(), 1u);
    EXPECT_EQ(PeakText(w), "300 kHz");
    app.mainForm().close();
}
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
