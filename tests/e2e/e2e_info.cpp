// The information windows against the simulated receiver over a real
// pseudo-terminal: the tracking window follows the simulated sky, the raw
// measurements and product information arrive, a satellite disabled from its
// window leaves the receiver's selection, a scheduled leap second reaches the
// UTC window and the main window's callback by itself, and a rolled-over
// receiver's week is corrected.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

#include <cmath>
#include <functional>
#include <memory>

#include "zelk/reports/WeekRollover.h"
#include "info/EnableDisableSVs.h"
#include "info/InfoWindows.h"
#include "info/ProductInfo.h"
#include "info/RawMeas.h"
#include "info/SkyPlot.h"
#include "info/TrackStat.h"
#include "info/UTCInfo.h"
#include "platform/QtSerialTransport.h"
#include "sim/SimPtyServer.h"
#include "support/WindowTests.h"
#include "zelk/Commands.h"
#include "zelk/ZelkLink.h"

namespace {
QString Text(QWidget* root, const char* name) { return Find<QLabel>(root, name)->text(); }

class InfoE2E : public ::testing::Test {
protected:
    void start(const char* scenario)
    {
        SimOptions options;
        options.speed = 20;
        options.seed = 7;
        options.scenario = scenario;
        m_sim = std::make_unique<SimPtyServer>(options);
        std::string error;
        ASSERT_TRUE(m_sim->start(&error)) << error;
        m_link = std::make_unique<ZelkLink>(&m_transport);
        ASSERT_EQ(m_link->OpenMain(1, m_sim->devicePath().toStdString(), PortSettings{}, &error), 0) << error;
        m_info = std::make_unique<InfoWindows>(*m_link);
        m_info->leapSecondChanged = [this](const QString& t) { m_leap = t; };
    }
    void TearDown() override
    {
        m_info.reset();
        if (m_link)
            m_link->CloseMain();
        m_link.reset();
        m_sim.reset();
    }

    // Lets both ends run, ticking the link every 10 ms, until `done` holds;
    // false after `ms` of real time (generous: only a failure waits it out).
    bool waitFor(const std::function<bool()>& done, int ms = 20000)
    {
        return RunLinkUntil(*m_link, done, ms);
    }
    const SimStatus& sim() { return m_sim->receiver().status(); }

    QtSerialTransport m_transport;
    std::unique_ptr<SimPtyServer> m_sim;
    std::unique_ptr<ZelkLink> m_link;
    std::unique_ptr<InfoWindows> m_info;
    QString m_leap = "unset";
};

TEST_F(InfoE2E, TrackingWindowFollowsTheSky)
{
    start("normal");
    TForm_TrackStat* w = m_info->tracking();
    m_info->showTracking();
    // Satellites come back one by one after power-up; wait for most of them.
    ASSERT_TRUE(waitFor([&] {
        int used = 0;
        for (const SkySatellite& s : w->skyPlot()->satellites())
            used += s.mark == SvMark::Used;
        return w->skyPlot()->satellites().size() >= 8 && used >= 4;
    }, 20000));
    // Every plotted satellite is where the simulator has it.
    for (const SkySatellite& s : w->skyPlot()->satellites()) {
        const SimSatellite* sat = nullptr;
        for (const SimSatellite& x : sim().sats)
            if (x.prn == s.prn)
                sat = &x;
        ASSERT_TRUE(sat) << s.prn;
        EXPECT_NEAR(s.elevation, sat->elevation, 1.0) << s.prn;
        double da = std::fabs(s.azimuth - sat->azimuth);
        EXPECT_LT(std::min(da, 360 - da), 2.0) << s.prn;
    }
    EXPECT_FALSE(Text(w, "Panel_PDOP").isEmpty());
    EXPECT_FALSE(Text(w, "Panel_SVSel").isEmpty());
    // Closed, the window is no longer asked for.
    w->close();
    EXPECT_FALSE(m_link->options().trackingVisible);
}

TEST_F(InfoE2E, MeasurementsAndProductInformation)
{
    start("normal");
    m_info->showMeasurements();
    TForm_RawMeas* m = m_info->measurements();
    ASSERT_TRUE(waitFor([&] { return m->rows().live(3); }, 20000));
    EXPECT_EQ(Find<QTableWidget>(m, "Grid_RawMeas")->item(0, 1)->text(), "1000.0");

    m_info->showProductInfo();
    TForm_ProductInfo* p = m_info->productInfo();
    ASSERT_TRUE(waitFor([&] { return Find<QTableWidget>(p, "Grid_ProdParams")->rowCount() == 18; }));
    EXPECT_EQ(Text(p, "Panel_AppVersion"), "2.14");
    EXPECT_EQ(Text(p, "Panel_CoreDate"), "6 Feb 2025");
    EXPECT_EQ(Find<QTableWidget>(p, "Grid_ManufParams")->rowCount(), 15);
}

TEST_F(InfoE2E, DisabledSatelliteLeavesTheSelection)
{
    start("normal");
    ASSERT_TRUE(waitFor([&] { return m_link->state().selection.count >= 4; }, 20000));
    const int prn = std::abs(m_link->state().selection.sv[0]);
    TForm_EnableDisableSVs* w = m_info->enableDisable();
    RequestSvEnableState(*m_link);
    m_info->showEnableDisable();
    ASSERT_TRUE(waitFor([&] { return w->satelliteText(prn).contains("Enabled"); }));
    Find<QLineEdit>(w, "Edit_PRN")->setText(QString::number(prn));
    QTest::mouseClick(Find<QPushButton>(w, "Button_Disable"), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return w->satelliteText(prn) == QString("%1\nDisabled\nHeed health").arg(prn); }));
    EXPECT_EQ(m_sim->receiver().settings().svDisabled[prn - 1], 1);
    // The receiver's next selections leave it out.
    const uint32_t after = m_link->state().supplementalCount + 2;
    ASSERT_TRUE(waitFor([&] { return m_link->state().supplementalCount >= after; }));
    for (int i = 0; i < m_link->state().selection.count; ++i)
        EXPECT_NE(std::abs(m_link->state().selection.sv[i]), prn);
}

TEST_F(InfoE2E, ScheduledLeapSecondReachesTheWindows)
{
    start("leap-second");
    // Nobody asks: the pending alarm coming on fetches the date.
    ASSERT_TRUE(waitFor([&] { return m_leap != "unset"; }, 20000));
    EXPECT_TRUE(m_leap.contains("30 Jun") || m_leap.contains("31 Dec")) << m_leap.toStdString();
    EXPECT_TRUE(m_leap.endsWith("23:59:60 UTC")) << m_leap.toStdString();
    EXPECT_EQ(Text(m_info->utcInfo(), "Panel_LeapSecond"), m_leap);
    EXPECT_EQ(Text(m_info->utcInfo(), "Panel_CurrentOffset"), "18 s");
}

TEST_F(InfoE2E, RolledOverWeekIsCorrected)
{
    start("rollover");
    ASSERT_TRUE(waitFor([&] { return m_link->state().primaryCount > 0 && !(m_link->state().primary.timingFlags & 0x04); },
                        20000));
    const PrimaryTiming& t = m_link->state().primary;
    EXPECT_EQ(t.weekCorrection, 1024);
    EXPECT_EQ(t.week, sim().week + 1024);
    EXPECT_GE(t.year, 2019);
    // Off: as reported.
    m_info->weekRollover.mode = WeekRolloverMode::Off;
    m_info->applyWeekRollover();
    const uint32_t next = m_link->state().primaryCount + 1;
    ASSERT_TRUE(waitFor([&] { return m_link->state().primaryCount >= next; }));
    EXPECT_EQ(t.week, sim().week);
    EXPECT_EQ(t.weekCorrection, 0);
}
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
