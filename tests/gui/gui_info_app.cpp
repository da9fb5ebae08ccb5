// The information windows in the application: their menu items open them,
// "Test Modes..." stays disabled and says why, the week-rollover items
// change the setting, show it checked and keep it in the INI file, and the
// main window shows the correction and the leap second date.
#include <QAction>
#include <QLabel>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

#include "app/MainForm.h"
#include "app/QuorlanApp.h"
#include "display/StatusPanel.h"
#include "info/InfoSettings.h"
#include "info/InfoWindows.h"
#include "info/ProductInfo.h"
#include "info/TrackStat.h"
#include "platform/Prompter.h"
#include "support/FakeTransport.h"
#include "support/SentPackets.h"
#include "zelk/ZelkLink.h"

namespace {
struct App {
    QTemporaryDir dir;
    FakeTransport device;
    ScriptedPrompter prompter;
    std::unique_ptr<QuorlanApp> app;

    std::string ini() const { return dir.filePath("quorlanmon.INI").toStdString(); }
    void start()
    {
        AppOptions o;
        o.command = ParseCommandLine({"--port", "/dev/ttyFAKE0"});
        o.iniPath = ini();
        o.transport = &device;
        o.prompter = &prompter;
        o.ports.list = [] { return std::vector<std::string>{"/dev/ttyFAKE0"}; };
        o.ports.probe = [](const std::string&) { return true; };
        app = std::make_unique<QuorlanApp>(o);
        QVERIFY(app->start());
        main().findChild<QTimer*>("Timer_ZelkTimer")->stop();
    }
    TForm_Main& main() { return app->mainForm(); }
    QAction* item(const char* name) { return main().timingMenuBar()->findChild<QAction*>(name); }
    // A packet from the receiver through the dispatcher.
    void receive(const Bytes& packet)
    {
        device.feed(Frame(packet));
        app->link().Tick();
    }
    QString label(const char* name) { return main().findChild<QLabel*>(name)->text(); }
};
} // namespace

class GuiInfoApp : public QObject {
    Q_OBJECT
private slots:
    void menuItemsOpenTheWindows();
    void weekRolloverSettingAndItsDisplay();
    void leapSecondBesideItsIndicator();
};

void GuiInfoApp::menuItemsOpenTheWindows()
{
    App a;
    a.start();
    QAction* test = a.item("MenuItem_TestModes");
    QVERIFY(!test->isEnabled());
    QVERIFY(test->statusTip().contains("not available"));
    for (const char* name : {"MenuItem_ProductInfo", "MenuItem_TrackStat", "MenuItem_RawMeas", "MenuItem_UTCInfo",
                             "MenuItem_EnableDisableSVs"})
        QVERIFY2(a.item(name)->isEnabled(), name);
    a.device.written.clear();
    a.item("MenuItem_TrackStat")->trigger();
    QVERIFY(a.app->infoWindows().tracking()->isVisible());
    QVERIFY(a.app->link().options().trackingVisible);
    a.item("MenuItem_ProductInfo")->trigger();
    QVERIFY(a.app->infoWindows().productInfo()->isVisible());
    // 0x1F, 8E-41 and 8E-42 framed on the line.
    QCOMPARE(a.device.written, (Bytes{0x10, 0x1F, 0x10, 0x03, 0x10, 0x8E, 0x41, 0x10, 0x03, 0x10, 0x8E, 0x42, 0x10, 0x03}));
}

void GuiInfoApp::weekRolloverSettingAndItsDisplay()
{
    App a;
    a.start();
    QVERIFY(a.item("MenuItem_WeekRolloverAuto")->isChecked());
    QVERIFY(!a.item("MenuItem_WeekRolloverOff")->isChecked());
    QVERIFY(!a.item("MenuItem_WeekRolloverReplays")->isChecked());

    // Week 1053 with the time set: corrected, and said beside the week.
    a.app->infoWindows().buildWeek = 2451;
    const Bytes ab = {0x8F, 0xAB, 0x00, 0x01, 0x5F, 0xA2, 0x04, 0x1D, 0x00, 0x12, 0x01, 0, 0, 1, 14, 3, 0x07, 0xCF};
    a.receive(ab);
    QCOMPARE(a.main().findChild<QLabel*>("Panel_Week")->text(), QString("2077"));
    QCOMPARE(a.label("Label_WeekRollover"), QString("week +1024"));
    QCOMPARE(a.main().findChild<QLabel*>("Panel_Date")->text(), QString("Oct 28, 2019"));

    a.main().freqMenuBar()->findChild<QAction*>("MenuItem_WeekRolloverOffFO")->trigger();
    QVERIFY(a.item("MenuItem_WeekRolloverOff")->isChecked());
    QVERIFY(!a.item("MenuItem_WeekRolloverAuto")->isChecked());
    a.receive(ab);
    QCOMPARE(a.main().findChild<QLabel*>("Panel_Week")->text(), QString("1053"));
    QCOMPARE(a.label("Label_WeekRollover"), QString());
    QCOMPARE(ReadWeekRolloverIni(a.ini()).mode, WeekRolloverMode::Off);

    a.item("MenuItem_WeekRolloverReplays")->trigger();
    QVERIFY(a.item("MenuItem_WeekRolloverReplays")->isChecked());
    QVERIFY(ReadWeekRolloverIni(a.ini()).replays);
    a.item("MenuItem_WeekRolloverAuto")->trigger();
    // Closing writes the port's section; the setting stays beside it.
    a.main().FormClose();
    const WeekRolloverSetting saved = ReadWeekRolloverIni(a.ini());
    QCOMPARE(saved.mode, WeekRolloverMode::Automatic);
    QVERIFY(saved.replays);
}

void GuiInfoApp::leapSecondBesideItsIndicator()
{
    App a;
    a.start();
    QLabel* date = a.main().findChild<QLabel*>("Label_LeapSecondDate");
    Bytes ac(69, 0);
    ac[0] = 0x8F, ac[1] = 0xAC;
    ac[12] = 0x80;   // leap second pending
    a.device.written.clear();
    a.receive(ac);
    // The alarm coming on asked for the UTC record.
    const Bytes request = {0x10, 0x38, 0x01, 0x05, 0x00, 0x10, 0x03};
    QVERIFY(std::search(a.device.written.begin(), a.device.written.end(), request.begin(), request.end()) !=
            a.device.written.end());
    QVERIFY(date->isHidden());
    a.receive(Cat({{0x8F, 0xAB, 0x00, 0x01, 0x5F, 0xA2, 0x07, 0x80, 0x00, 0x11, 0x01, 0, 0, 1, 14, 3, 0x07, 0xE0}}));
    Bytes utc = Cat({{0x58, 0x02, 0x05, 0x00, 39}, Bytes(13, 0), Double(0), Single(0), {0, 17}, Single(0), {0, 137},
                     {0, 137}, {0, 7}, {0, 18}});
    a.receive(utc);
    QCOMPARE(date->text(), QString("31 Dec 2016 23:59:60 UTC"));
    QVERIFY(!date->isHidden());
    // The alarm going off hides it.
    ac[12] = 0x00;
    a.receive(ac);
    QVERIFY(date->isHidden());
}

QTEST_MAIN(GuiInfoApp)
#include "gui_info_app.moc"
