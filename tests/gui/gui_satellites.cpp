// The satellites of the simulated receiver in the program: the main
// window's signal levels and the sky plot give a satellite in one state the
// same colour, and both show the legend; Enable/Disable SVs asks for the
// satellites' health when it opens and shows the simulator's answer.
#include <QApplication>
#include <QImage>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <map>
#include <memory>
#include <set>

#include "app/MainForm.h"
#include "app/QuorlanApp.h"
#include "display/StatusPanel.h"
#include "info/EnableDisableSVs.h"
#include "info/InfoWindows.h"
#include "info/SkyPlot.h"
#include "info/TrackStat.h"
#include "platform/Prompter.h"
#include "platform/SettingsStore.h"
#include "sim/SimTransport.h"
#include "ui/SatelliteColors.h"
#include "zelk/ZelkLink.h"
#include "zelk/reports/InfoReports.h"

namespace {
using Bytes = std::vector<uint8_t>;

// The program on the simulated receiver in the same process; the test moves
// the simulated time and the tick itself.
struct SimApp {
    QTemporaryDir dir;
    SimTransport sim{SimOptions{}};
    ScriptedPrompter prompter;
    MemorySettings settings;
    std::unique_ptr<QuorlanApp> app;

    bool start()
    {
        AppOptions o;
        o.iniPath = dir.filePath("quorlanmon.INI").toStdString();
        o.transport = &sim;
        o.prompter = &prompter;
        o.userSettings = &settings;
        o.ports.list = [] { return std::vector<std::string>{}; };
        o.ports.probe = [](const std::string&) { return false; };
        app = std::make_unique<QuorlanApp>(o);
        if (!app->start())
            return false;
        main().findChild<QTimer*>("Timer_ZelkTimer")->stop();
        return main().OpenMainDevice("sim", main().mainSettings());
    }
    TForm_Main& main() { return app->mainForm(); }
    // Simulated tenths of a second until `done` holds, at most `seconds`.
    bool runUntil(const std::function<bool()>& done, double seconds)
    {
        for (int i = 0; i < int(seconds * 10); ++i) {
            sim.advance(0.1);
            app->link().Tick();
            QCoreApplication::processEvents();
            if (done())
                return true;
        }
        return done();
    }
};

// The main window's satellites by PRN, with their panels' colours.
std::map<int, QColor> MainWindowSatellites(TForm_Main& main)
{
    std::map<int, QColor> out;
    for (int k = 1; k <= 12; ++k) {
        const TPanel* p = main.findChild<TPanel*>(QString("Panel_SV%1").arg(k));
        const int prn = p->text().toInt();
        if (prn > 0)
            out[prn] = p->color();
    }
    return out;
}
} // namespace

class GuiSatellites : public QObject {
    Q_OBJECT
private slots:
    void oneColourForOneStateInBothDisplays();
    void enableDisableAsksForTheHealthWhenItOpens();
};

void GuiSatellites::oneColourForOneStateInBothDisplays()
{
    SimApp a;
    QVERIFY(a.start());
    a.main().show();
    a.main().runMenuHandler("MenuItem_TrackStatClick");
    TForm_TrackStat* tracking = a.app->infoWindows().tracking();
    QVERIFY(tracking->isVisible());
    tracking->resize(1400, 800);
    SkyPlot* sky = tracking->skyPlot();
    // Satellites used for fixes and others only tracked, in both displays.
    auto both = [&] {
        const auto shown = MainWindowSatellites(a.main());
        int used = 0, tracked = 0;
        for (const SkySatellite& s : sky->satellites())
            if (shown.count(s.prn))
                (s.mark == SvMark::Used ? used : tracked) += 1;
        return used > 0 && tracked > 0;
    };
    QVERIFY(a.runUntil(both, 600));

    const auto shown = MainWindowSatellites(a.main());
    const QRectF circle = sky->plotCircle();
    const QImage picture = sky->grab().toImage();
    const double disc = std::clamp(circle.width() / 2 / 14, 9.0, 16.0);
    QCOMPARE(disc, 16.0);
    std::set<SvMark> compared;
    for (const SkySatellite& s : sky->satellites()) {
        if (!shown.count(s.prn))
            continue;
        const QPointF at = SkyPlot::SkyToPlot(circle, s.azimuth, s.elevation);
        // Only a disc no other disc covers; the colour below its number.
        bool alone = true;
        for (const SkySatellite& o : sky->satellites())
            alone &= o.prn == s.prn || QLineF(at, SkyPlot::SkyToPlot(circle, o.azimuth, o.elevation)).length() > 2 * disc + 2;
        if (!alone)
            continue;
        const QPoint below = (at + QPointF(0, disc * 0.66 - 3)).toPoint();
        QCOMPARE(picture.pixelColor(below), shown.at(s.prn));
        QCOMPARE(shown.at(s.prn), SatelliteColor(s.mark));
        compared.insert(s.mark);
    }
    QVERIFY(compared.count(SvMark::Used) && compared.count(SvMark::None));

    // The main window's legend: one swatch a state, in the colour of the state.
    for (int i = 0; i < kSatelliteLooks; ++i) {
        const SatelliteLook& look = SatelliteLookAt(i);
        const char* name = look.mark == SvMark::Used ? "Swatch_Used" : look.mark == SvMark::Rejected ? "Swatch_Rejected"
                                                                                                 : "Swatch_Tracked";
        const TPanel* swatch = a.main().findChild<TPanel*>(name);
        QVERIFY2(swatch && swatch->isVisible(), name);
        QCOMPARE(swatch->color(), look.color);
    }
    if (qEnvironmentVariableIsSet("QUORLAN_SATELLITE_SCREENSHOTS")) {
        const QString dir = qEnvironmentVariable("QUORLAN_SATELLITE_SCREENSHOTS");
        QVERIFY(a.main().grab().save(dir + "/main-satellites.png"));
        QVERIFY(tracking->grab().save(dir + "/trackstat-legend.png"));
    }
}

void GuiSatellites::enableDisableAsksForTheHealthWhenItOpens()
{
    SimApp a;
    QVERIFY(a.start());
    a.main().show();
    a.runUntil([] { return false; }, 5);
    TForm_EnableDisableSVs* w = a.app->infoWindows().enableDisable();
    QCOMPARE(w->healthText(1), QString("Almanac ?"));
    a.main().runMenuHandler("MenuItem_EnableDisableSVsClick");
    QVERIFY(w->isVisible());
    // Its answers: both states and every satellite healthy.
    QVERIFY(a.runUntil([w] { return w->healthText(32) != "Almanac ?"; }, 5));
    for (int prn = 1; prn <= 32; ++prn)
        QCOMPARE(w->healthText(prn), QString("Healthy"));
    QCOMPARE(w->satelliteText(5), QString("5\nEnabled\nHeed health"));
    QCOMPARE(w->findChild<TPanel*>("Panel_Prn5")->text(), QString("5\nEnabled\nHeed health\nHealthy"));

    // A satellite the almanac calls unhealthy says its health byte; a record
    // cut short and another type of data change nothing.
    auto show = [w](const Bytes& payload) {
        SystemDataReport r;
        DecodeSystemDataReport(PayloadView{payload.data(), int(payload.size())}, r);
        w->ShowSystemData(r);
    };
    Bytes health = {0x02, 0x03, 0x00, 37, 0x89};
    health.resize(5 + 32 + 4, 0);
    health[5 + 6] = 0x3F;
    show(health);
    QCOMPARE(w->healthText(7), QString("Unhealthy 3F"));
    QCOMPARE(w->healthText(6), QString("Healthy"));
    Bytes cut(health.begin(), health.end() - 1);
    cut[5 + 6] = 0;
    show(cut);
    Bytes utc = {0x02, 0x05, 0x00, 39};
    utc.resize(4 + 39, 0);
    show(utc);
    QCOMPARE(w->healthText(7), QString("Unhealthy 3F"));
}

QTEST_MAIN(GuiSatellites)
#include "gui_satellites.moc"
