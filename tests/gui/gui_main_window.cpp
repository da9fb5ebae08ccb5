// The main window against a fake device: start-up and close, the port and
// its pop-up, the menus on both bars, the unit-kind switch and the blanking
// of the status display.
#include <fstream>
#include <QAction>
#include <QComboBox>
#include <QCheckBox>
#include <QGroupBox>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusTipEvent>
#include <QTableWidget>
#include <QTcpServer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QLineEdit>
#include <QLabel>
#include <QWindow>
#include <QtTest>
#include <memory>

#include "platform/ReplayTransport.h"
#include "app/AboutForm.h"
#include "app/ComPortForm.h"
#include "app/MainForm.h"
#include "app/QuorlanApp.h"
#include "ui/Widgets.h"
#include "display/StatusPanel.h"
#include "logging/Alerts.h"
#include "logging/AlertsForm.h"
#include "logging/Events.h"
#include "logging/Plots.h"
#include "logging/ReceiverEvents.h"
#include "platform/IniFile.h"
#include "platform/Prompter.h"
#include "support/FakeTransport.h"
#include "zelk/ZelkLink.h"

namespace {
// One application on a fake device with a scripted prompter and its own INI file.
struct Rig {
    QTemporaryDir dir;
    FakeTransport device;
    ScriptedPrompter prompter;
    std::vector<std::string> ports;          // what the system lists
    std::vector<std::string> openable;       // what the probe can open
    std::unique_ptr<QuorlanApp> app;

    std::string ini() const { return dir.filePath("quorlanmon.INI").toStdString(); }

    void start(std::vector<std::string> args = {})
    {
        AppOptions o;
        o.command = ParseCommandLine(args);
        o.iniPath = ini();
        o.transport = &device;
        o.prompter = &prompter;
        o.ports.list = [this] { return ports; };
        o.ports.probe = [this](const std::string& d) {
            return std::find(openable.begin(), openable.end(), d) != openable.end();
        };
        app = std::make_unique<QuorlanApp>(o);
        QVERIFY(app->start());
        // The tests drive the tick themselves.
        main().findChild<QTimer*>("Timer_ZelkTimer")->stop();
    }
    TForm_Main& main() { return app->mainForm(); }
    ZelkLink& link() { return app->link(); }
    template <typename T> T* find(const char* name) { return main().findChild<T*>(name); }
    QString serialText() { return find<TPanel>("Panel_Serial")->text(); }
    QString hintText() { return find<TPanel>("Panel_Stuff")->text(); }
    // What the title bar of the shown main window says.
    QString shownTitle()
    {
        main().show();
        return main().windowHandle()->title();
    }
    QAction* item(QMenuBar* bar, const char* name) { return bar->findChild<QAction*>(name); }
    void writtenClear() { device.written.clear(); }
};

std::vector<uint8_t> Supplemental(uint8_t unitKind)
{
    std::vector<uint8_t> p(69, 0);
    p[0] = 0x8F;
    p[1] = 0xAC;
    p[65] = unitKind;   // offset 64 after the id
    return p;
}

std::vector<uint8_t> Primary()
{
    std::vector<uint8_t> p(18, 0);
    p[0] = 0x8F;
    p[1] = 0xAB;
    p[5] = 100;         // time of week 100 s (big-endian at payload offset 1)
    p[15] = 1;          // January
    return p;
}

void Deliver(Rig& r, const std::vector<uint8_t>& packet)
{
    r.device.feed(Frame(packet));
    r.link().Tick();
}

std::vector<uint8_t> Framed(std::initializer_list<uint8_t> packet) { return Frame(std::vector<uint8_t>(packet)); }
} // namespace

class MainWindowTest : public QObject {
    Q_OBJECT
private slots:
    void firstStartWithoutIniFile();
    void secondMonitorWithItsOwnSettingsAndTakenPorts();
    void startPortAndTitle_data();
    void startPortAndTitle();
    void openFailureKeepsPanel();
    void closeWritesCurrentPort();
    void pseudoTerminalIsNotStored();
    void iniPortNameWithControlCharacterOpensNothing();
    void comPopupListsOpenablePortsAndCurrent();
    void comPopupChoosesPort();
    void comSettingsNmeaAndSetReceiver();
    void comSettingsShowTheRunningPortAndTakeAnyDevice();
    void bothMenuBarsCarryTheItems();
    void autoPollingKeptInStep();
    void resetsSendAndHoldOff_data();
    void resetsSendAndHoldOff();
    void factoryResetAsksFirst();
    void coldResetAsksOnAClickOnly();
    void boundHandlersEnableBothBars();
    void developerModeAndAboutShowDiagnostics();
    void hintsReachHintBox();
    void unitKindSwitch();
    void silenceAndWatchdogsBlankPanels();
    void clearAllHidesCustomMenu();
    void pulledDeviceLeavesProgramRunning();
    void lostDeviceReconnectsWhenItIsBack();
    void logStatusIndicatorsAndClick();
    void hintBoxShowsTheConditionAtAGlance();
    void eventsWindowListsChangesNewestFirst();
    void healthLightFollowsTheThresholds();
};

// A second monitor: --settings names its own INI file, and the share and
// metrics ports the first one holds are said in the hint line, not fatal.
void MainWindowTest::secondMonitorWithItsOwnSettingsAndTakenPorts()
{
    QTcpServer first, firstMetrics;
    QVERIFY(first.listen(QHostAddress::LocalHost, 0));
    QVERIFY(firstMetrics.listen(QHostAddress::LocalHost, 0));
    QTemporaryDir dir;
    const QString own = dir.filePath("second.ini");
    FakeTransport device;
    ScriptedPrompter prompter;
    AppOptions o;
    o.command = ParseCommandLine({"--settings", own.toStdString(), "--port", "/p4", "--share",
                                  std::to_string(first.serverPort()), "--metrics",
                                  std::to_string(firstMetrics.serverPort())});
    QVERIFY(o.command.error.empty());
    o.transport = &device;
    o.prompter = &prompter;
    o.ports.list = [] { return std::vector<std::string>{}; };
    o.ports.probe = [](const std::string&) { return false; };
    auto app = std::make_unique<QuorlanApp>(o);
    QVERIFY(app->start());
    QCOMPARE(QString::fromStdString(app->iniPath()), QFileInfo(own).absoluteFilePath());
    const QString hint = app->mainForm().findChild<TPanel*>("Panel_Stuff")->text();
    QVERIFY2(hint.startsWith("Not serving share: ") && hint.contains("; metrics: ") &&
                 hint.endsWith("(running without it)"),
             qPrintable(hint));
    QVERIFY(app->link().mainPort().open);
    app->mainForm().FormClose();
    QCOMPARE(QString::fromStdString(ReadMainPortIni(own.toStdString()).portName), QString("/p4"));
}

void MainWindowTest::firstStartWithoutIniFile()
{
    Rig r;
    r.start();
    QCOMPARE(r.device.openCount, 0);
    QCOMPARE(r.serialText(), QString("No Com Port"));
    QCOMPARE(r.app->applicationTitle(), QString("Quorlan Monitor"));
    QCOMPARE(r.main().windowTitle(), QString("Quorlan GPS Timing Monitor"));
    QVERIFY(!r.main().developerMode());
    r.main().close();
    const MainPortIni written = ReadMainPortIni(r.ini());
    QCOMPARE(written.portNum, 0);
    QCOMPARE(int(written.settings.parity), 1);
    QCOMPARE(written.settings.baudRate, 9600u);
}

void MainWindowTest::startPortAndTitle_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("iniPort");
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QString>("title");
    const QString com5 = QString::fromStdString(DeviceNameForComNumber(5));
    const QString com7 = QString::fromStdString(DeviceNameForComNumber(7));
    QTest::newRow("-d5 opens COM5") << QStringList{"-d5"} << 0 << com5 << "COM5 9600 8-O-1" << "QuorlanMon COM5";
    QTest::newRow("INI port when none given") << QStringList{} << 7 << com7 << "COM7 9600 8-O-1" << "QuorlanMon COM7";
    QTest::newRow("-d100 falls back to the INI") << QStringList{"-d100"} << 7 << com7 << "COM7 9600 8-O-1"
                                                  << "QuorlanMon COM7";
    QTest::newRow("first argument beats the INI") << QStringList{"/p5"} << 7 << com5 << "COM5 9600 8-O-1"
                                                  << "QuorlanMon COM5";
    QTest::newRow("named device") << QStringList{"--port", "/dev/pts/3"} << 7 << "/dev/pts/3"
                                  << "/dev/pts/3 9600 8-O-1" << "QuorlanMon /dev/pts/3";
}

void MainWindowTest::startPortAndTitle()
{
    QFETCH(QStringList, args);
    QFETCH(int, iniPort);
    QFETCH(QString, device);
    QFETCH(QString, serial);
    QFETCH(QString, title);
    Rig r;
    if (iniPort) {
        MainPortIni ini;
        ini.portNum = iniPort;
        QVERIFY(WriteMainPortIni(r.ini(), ini));
    }
    std::vector<std::string> v;
    for (const QString& a : args)
        v.push_back(a.toStdString());
    r.start(v);
    QCOMPARE(QString::fromStdString(r.device.openedName), device);
    QCOMPARE(r.serialText(), serial);
    QCOMPARE(r.app->applicationTitle(), title);
    QCOMPARE(r.shownTitle(), "Quorlan GPS Timing Monitor \u2014 " + title);
    QCOMPARE(r.main().windowTitle(), QString("Quorlan GPS Timing Monitor"));
    QVERIFY(r.link().mainPort().open);
}

void MainWindowTest::openFailureKeepsPanel()
{
    Rig r;
    r.device.failOpen = true;
    r.device.failReason = "permission denied: is the user in the dialout group?";
    r.start({"-d5"});
    QVERIFY(!r.link().mainPort().open);
    QCOMPARE(r.serialText(), QString("No Com Port"));
    QCOMPARE(r.app->applicationTitle(), QString("QuorlanMon COM0"));
    QCOMPARE(r.main().currentPort(), 0);
    QVERIFY(r.find<TPanel>("Panel_Stuff")->text().contains("dialout"));
    // Sends go nowhere without a port.
    r.main().runMenuHandler("MenuItem_SaveConfigClick");
    QVERIFY(r.device.written.empty());
}

void MainWindowTest::closeWritesCurrentPort()
{
    Rig r;
    r.start({"--port", "/dev/ttyUSB0"});
    r.main().mainSettings().baudRate = 38400;
    r.main().close();
    QVERIFY(!r.link().mainPort().open);
    const MainPortIni ini = ReadMainPortIni(r.ini());
    QCOMPARE(ini.portNum, 0);
    QCOMPARE(QString::fromStdString(ini.portName), QString("/dev/ttyUSB0"));
    QCOMPARE(ini.settings.baudRate, 38400u);
    QCOMPARE(QString::fromStdString(StartDeviceFromIni(ini)), QString("/dev/ttyUSB0"));
}

// A pseudo-terminal's path is not kept as the port to open at the next
// start: the port stored before stays, as it does for the simulator's.
void MainWindowTest::pseudoTerminalIsNotStored()
{
    Rig r;
    MainPortIni before;
    before.portNum = 0;
    before.portName = "/dev/ttyUSB1";
    QVERIFY(WriteMainPortIni(r.ini(), before));
    r.ports = {"/dev/pts/7"};
    r.openable = {"/dev/pts/7"};
    r.start({"--port", "/dev/pts/3"});
    QCOMPARE(QString::fromStdString(r.device.openedName), QString("/dev/pts/3"));
    r.main().PopupMenu_ComPortsPopup();
    for (QAction* a : r.main().comPortPopup()->actions())   // another one, from the pop-up
        if (a->text() == "/dev/pts/7")
            a->trigger();
    QCOMPARE(r.main().currentDevice(), std::string("/dev/pts/7"));
    QCOMPARE(ReadMainPortIni(r.ini()).portName, std::string("/dev/ttyUSB1"));
    r.main().close();
    const MainPortIni after = ReadMainPortIni(r.ini());
    QCOMPARE(after.portNum, 0);
    QCOMPARE(after.portName, std::string("/dev/ttyUSB1"));
}

// A damaged PortName opens nothing and says so; the next write replaces it.
void MainWindowTest::iniPortNameWithControlCharacterOpensNothing()
{
    Rig r;
    QFile f(QString::fromStdString(r.ini()));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("[ComPort]\nPortNum=1\nPortName=/dev/ttyS0\x1b[2J\n");
    f.close();
    r.start();
    QCOMPARE(r.device.openCount, 0);
    QCOMPARE(r.serialText(), QString("No Com Port"));
    QVERIFY2(r.hintText().contains("control character in device name /dev/ttyS0\\x1B[2J"), qPrintable(r.hintText()));
    r.main().close();
    const MainPortIni after = ReadMainPortIni(r.ini());
    QVERIFY(after.portNameRefused.empty());
    QCOMPARE(after.portNum, 0);
    QVERIFY(after.portName.empty());
}

void MainWindowTest::comPopupListsOpenablePortsAndCurrent()
{
    Rig r;
    const std::string s0 = DeviceNameForComNumber(1), s4 = DeviceNameForComNumber(5);
    r.ports = {"/dev/ttyUSB0", s4, s0, "/dev/ttyACM0"};
    r.openable = {s0, "/dev/ttyACM0"};  // the current port (s4) is busy: it is ours
    r.start({"/p5"});
    r.main().PopupMenu_ComPortsPopup();
    QStringList captions;
    QList<bool> checked;
    for (QAction* a : r.main().comPortPopup()->actions()) {
        captions << (a->isSeparator() ? QString("-") : a->text());
        checked << a->isChecked();
    }
    QCOMPARE(captions, (QStringList{"Set...", "-", "COM1", "COM5", "/dev/ttyACM0", "-", "Reconnect automatically"}));
    QCOMPARE(checked, (QList<bool>{false, false, false, true, false, false, true}));
}

void MainWindowTest::comPopupChoosesPort()
{
    Rig r;
    const std::string com3 = DeviceNameForComNumber(3);
    r.ports = {"/dev/ttyUSB0", com3};
    r.openable = {"/dev/ttyUSB0", com3};
    r.start({"/p3"});
    QCOMPARE(r.shownTitle(), QString("Quorlan GPS Timing Monitor \u2014 QuorlanMon COM3"));
    r.main().PopupMenu_ComPortsPopup();
    QAction* usb = r.main().comPortPopup()->actions().at(3);
    QCOMPARE(usb->text(), QString("/dev/ttyUSB0"));
    usb->trigger();
    QCOMPARE(QString::fromStdString(r.device.openedName), QString("/dev/ttyUSB0"));
    QCOMPARE(r.serialText(), QString("/dev/ttyUSB0 9600 8-O-1"));
    QCOMPARE(r.app->applicationTitle(), QString("QuorlanMon /dev/ttyUSB0"));
    // The title bar follows the choice, and the INI file has it at once.
    QCOMPARE(r.shownTitle(), QString("Quorlan GPS Timing Monitor \u2014 QuorlanMon /dev/ttyUSB0"));
    QCOMPARE(QString::fromStdString(ReadMainPortIni(r.ini()).portName), QString("/dev/ttyUSB0"));
}

void MainWindowTest::comSettingsNmeaAndSetReceiver()
{
    Rig r;
    r.start({"/p2"});
    QCOMPARE(r.device.openCount, 1);
    TForm_ComPort& dlg = r.app->comPortForm();
    dlg.mode = 0;
    dlg.settings = &r.main().mainSettings();
    dlg.show();
    QVERIFY(!dlg.findChild<QComboBox*>("ComboBox_ComPort")->isVisible());
    auto* setRcvr = dlg.findChild<QCheckBox*>("CheckBox_SetRcvr");
    QVERIFY(setRcvr->isVisible() && !setRcvr->isChecked());
    QCOMPARE(dlg.findChild<QComboBox*>("ComboBox_Parity")->currentText(), QString("Odd"));
    dlg.findChild<QComboBox*>("ComboBox_BaudRate")->setCurrentText("115200");
    dlg.findChild<QComboBox*>("ComboBox_Protocol")->setCurrentText("NMEA");
    setRcvr->setChecked(true);
    r.writtenClear();
    dlg.findChild<QPushButton*>("Button_Ok")->click();

    QCOMPARE(int(r.main().mainSettings().outProtocol), 4);
    QCOMPARE(r.main().mainSettings().baudRate, 115200u);
    // The receiver is told first, on the old line; the program follows later.
    QCOMPARE(r.device.written, Framed({0xBC, 0xFF, 0x0B, 0x0B, 0x03, 0x01, 0x00, 0x00, 0x02, 0x04, 0x00}));
    QCOMPARE(r.device.openCount, 1);
    QTRY_COMPARE(r.device.openCount, 2);
    QCOMPARE(r.device.openedSettings.baudRate, 115200u);
    QCOMPARE(r.serialText(), QString("COM2 115200 8-O-1"));
    // The settings are in the INI file without waiting for the close.
    const MainPortIni saved = ReadMainPortIni(r.ini());
    QCOMPARE(saved.settings.baudRate, 115200u);
    QCOMPARE(int(saved.settings.outProtocol), 4);
    QCOMPARE(saved.portNum, 2);

    // Without "Set Receiver" nothing is sent and the port reopens at once.
    dlg.show();
    dlg.findChild<QComboBox*>("ComboBox_Parity")->setCurrentText("None");
    r.writtenClear();
    dlg.findChild<QPushButton*>("Button_Ok")->click();
    QVERIFY(r.device.written.empty());
    QCOMPARE(r.device.openCount, 3);
    QCOMPARE(r.serialText(), QString("COM2 115200 8-N-1"));
}

// "COM Settings" shows the open device and the line it runs with; OK with
// nothing changed leaves the port alone; "Device" takes a name that is not
// listed, and the list (refreshed on each opening) keeps the recent ones.
void MainWindowTest::comSettingsShowTheRunningPortAndTakeAnyDevice()
{
    Rig r;
    const std::string com3 = DeviceNameForComNumber(3);
    r.ports = {com3};
    r.openable = {com3};
    r.start({"/p3"});
    TForm_ComPort& dlg = r.app->comPortForm();
    auto* device = dlg.findChild<QComboBox*>("ComboBox_Device");
    auto* status = dlg.findChild<QLabel*>("Label_Status");
    auto run = [&](std::function<void()> inside) {
        QTimer::singleShot(0, &dlg, [&, inside] {
            inside();
            dlg.findChild<QPushButton*>("Button_Ok")->click();
            if (dlg.isVisible())
                dlg.reject();
        });
        r.main().showComSettings();
    };
    QStringList listed;
    run([&] {
        QVERIFY(device->isVisible());
        QCOMPARE(device->currentText(), QString("COM3"));
        QCOMPARE(dlg.findChild<QComboBox*>("ComboBox_Parity")->currentText(), QString("Odd"));
    });
    QCOMPARE(r.device.openCount, 1);
    QVERIFY(r.device.written.empty());

    run([&] { device->setCurrentText("bad\x01name"); });
    QVERIFY(status->text().startsWith("Device: "));
    QCOMPARE(r.device.openCount, 1);

    r.ports.clear();   // the device went away; the list follows when the window opens again
    run([&] { device->setCurrentText("/dev/serial/by-id/usb-lab-unit"); });
    QCOMPARE(r.device.openCount, 2);
    QCOMPARE(QString::fromStdString(r.device.openedName), QString("/dev/serial/by-id/usb-lab-unit"));
    QCOMPARE(QString::fromStdString(ReadMainPortIni(r.ini()).portName), QString("/dev/serial/by-id/usb-lab-unit"));
    run([&] {
        for (int i = 0; i < device->count(); ++i)
            listed << device->itemText(i);
    });
    QCOMPARE(listed, (QStringList{"/dev/serial/by-id/usb-lab-unit", "COM3"}));
    QCOMPARE(ReadMainPortIni(r.ini()).recent,
             (std::vector<std::string>{"/dev/serial/by-id/usb-lab-unit", com3}));
}

void MainWindowTest::bothMenuBarsCarryTheItems()
{
    Rig r;
    r.start();
    QMenuBar* t = r.main().timingMenuBar();
    QMenuBar* f = r.main().freqMenuBar();
    QCOMPARE(t->objectName(), QString("MainMenu_Timing"));
    QCOMPARE(f->objectName(), QString("MainMenu_FreqOut"));
    struct Row { const char* timing; const char* freq; const char* caption; const char* hint; };
    const Row rows[] = {
        {"MenuItem_RestartSurvey", "MenuItem_RestartSurveyFO", "Restart &Self-Survey", "Packet 8E-A6"},
        {"MenuItem_HotReset", nullptr, "&Hot Reset", "Packet 25"},
        {"MenuItem_WarmReset", "MenuItem_WarmResetFO", "&Warm Reset", "Packet 1E"},
        {"MenuItem_FactoryReset", "MenuItem_FactoryResetFO", "&Factory Reset", "Packet 1E"},
        {"MenuItem_GPSRcvr", "MenuItem_GPSRcvrFO", "GPS &Receiver...", "Packet BB"},
        {"MenuItem_TimingOutputs", "MenuItem_TimingOutputsFO", "&Timing Outputs...", "Packets 8E-4A, 8E-4E, 8E-A2"},
        {"MenuItem_PacketMasks", "MenuItem_PacketMasksFO", "Packet &Masks and Options...", "Packets 8E-A5, 35"},
        {nullptr, "MenuItem_Disc", "&Disciplining...", "Packet 8E/8F-A8"},
        {"MenuItem_SaveConfig", "MenuItem_SaveConfigFO", "S&ave Configuration", "Packet 8E-26"},
        {nullptr, "MenuItem_OscVc", "&Oscillator Control Voltage...", "Packet 8E-A0"},
        {nullptr, "MenuItem_DisabelDisc", "&Disabel Disciplining", "Packet 8E-A3"},
        {"MenuItem_AutoPoll", nullptr, "&Auto Polling", nullptr},
        {nullptr, "MenuItem_FOAutoPoll", "Auto Polling", nullptr},
        {"MenuItem_Diag", "MenuItem_DiagFO", "&Diagnostics...", nullptr},
        {"MenuItem_MaximRF", "MenuItem_MaximRFFO", "Maxim RF Chip...", nullptr},
        {"MenuItem_IndoorClock", "MenuItem_IndoorClock1", "IndoorClock", nullptr},
        {"MenuItem_ZelkAiding", "MenuItem_ZelkAidingFO", "ZELK Aiding...", nullptr},
        {"MenuItem_Plots", "MenuItem_PlotsFO", "Pl&ots...", nullptr},
        {"MenuItem_About", "MenuItem_AboutFO", "&About Quorlan Mon...", nullptr},
    };
    for (const Row& row : rows) {
        for (auto [bar, name] : {std::pair{t, row.timing}, std::pair{f, row.freq}}) {
            if (!name)
                continue;
            QAction* a = r.item(bar, name);
            QVERIFY2(a, name);
            QCOMPARE(a->text(), QString(row.caption));
            if (row.hint)
                QCOMPARE(a->statusTip(), QString(row.hint));
            QVERIFY2(!a->statusTip().isEmpty(), name);
        }
    }
    // Items only one bar carries.
    QVERIFY(!r.item(f, "MenuItem_HotResetFO") && !r.item(f, "MenuItem_HotReset"));
    QVERIFY(!r.item(t, "MenuItem_Disc") && !r.item(t, "MenuItem_EnableDisc"));
    // Windows of later tools leave their items disabled; bound windows and the
    // window's own work are enabled.
    QVERIFY(!r.item(t, "MenuItem_TestModes")->isEnabled());
    QVERIFY(r.item(t, "MenuItem_GPSRcvr")->isEnabled() && r.item(f, "MenuItem_PlotsFO")->isEnabled());
    QVERIFY(r.item(t, "MenuItem_ColdReset")->isEnabled() && r.item(f, "MenuItem_PlacePPS")->isEnabled());
    // The timing bar shows at start.
    r.main().show();
    QVERIFY(t->isVisible() && !f->isVisible());
}

void MainWindowTest::autoPollingKeptInStep()
{
    Rig r;
    r.start({"/p1"});
    QAction* t = r.item(r.main().timingMenuBar(), "MenuItem_AutoPoll");
    QAction* f = r.item(r.main().freqMenuBar(), "MenuItem_FOAutoPoll");
    QVERIFY(t->isChecked() && f->isChecked() && r.link().options().autoPoll);
    t->trigger();
    QVERIFY(!t->isChecked() && !f->isChecked() && !r.link().options().autoPoll);
    // No polls while it is off.
    r.writtenClear();
    Deliver(r, Supplemental(0));
    QVERIFY(r.device.written.empty());
    f->trigger();
    QVERIFY(t->isChecked() && f->isChecked() && r.link().options().autoPoll);
    Deliver(r, Supplemental(0));
    std::vector<uint8_t> polls = Framed({0x24});
    const auto b = Framed({0x27});
    polls.insert(polls.end(), b.begin(), b.end());
    QCOMPARE(r.device.written, polls);
}

void MainWindowTest::resetsSendAndHoldOff_data()
{
    QTest::addColumn<QString>("handler");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("holdOff");
    auto bytes = [](std::initializer_list<uint8_t> p) {
        const auto f = Framed(p);
        return QByteArray(reinterpret_cast<const char*>(f.data()), int(f.size()));
    };
    QTest::newRow("hot reset") << "MenuItem_HotResetClick" << bytes({0x25}) << true;
    QTest::newRow("warm reset") << "MenuItem_WarmResetClick" << bytes({0x1E, 0x0E}) << true;
    QTest::newRow("cold reset") << "MenuItem_ColdResetClick" << bytes({0x1E, 0x4B}) << true;
    QTest::newRow("save configuration") << "MenuItem_SaveConfigClick" << bytes({0x8E, 0x26}) << false;
    QTest::newRow("restart self-survey") << "MenuItem_RestartSurveyClick" << bytes({0x8E, 0xA6, 0x00}) << false;
    QTest::newRow("enable disciplining") << "MenuItem_EnableDiscClick" << bytes({0x8E, 0xA3, 0x05}) << false;
    QTest::newRow("disable disciplining") << "MenuItem_DisabelDiscClick" << bytes({0x8E, 0xA3, 0x04}) << false;
    QTest::newRow("place PPS") << "MenuItem_PlacePPSClick" << bytes({0x8E, 0xA3, 0x00}) << false;
    QTest::newRow("leave holdover") << "MenuItem_LeaveHOClick" << bytes({0x8E, 0xA3, 0x03}) << false;
    QTest::newRow("enter recovery") << "MenuItem_RecoveryClick" << bytes({0x8E, 0xA3, 0x01}) << false;
    QTest::newRow("enter holdover") << "MenuItem_EnterHOClick" << bytes({0x8E, 0xA3, 0x02}) << false;
    // A 0x10 in a request is doubled on the wire.
    QTest::newRow("UTC info request") << "MenuItem_UTCInfoClick" << bytes({0x38, 0x01, 0x05, 0x00}) << false;
    QTest::newRow("diagnostics request") << "MenuItem_DiagClick" << bytes({0x8E, 0xAF, 0x00, 0x01}) << false;
}

void MainWindowTest::resetsSendAndHoldOff()
{
    QFETCH(QString, handler);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, holdOff);
    Rig r;
    r.start({"/p1"});
    Deliver(r, Primary());
    QCOMPARE(r.find<TPanel>("Panel_Tow")->text(), QString("100"));
    r.writtenClear();
    r.main().runMenuHandler(handler);
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(r.device.written.data()), int(r.device.written.size())), bytes);
    QCOMPARE(r.link().DispatchHoldOff(), holdOff ? 12 : 0);
    if (!holdOff)
        return;
    // Everything is blanked, and packets are not decoded for 12 ticks.
    QCOMPARE(r.find<TPanel>("Panel_Tow")->text(), QString("?"));
    for (int i = 0; i < 11; ++i)
        Deliver(r, Primary());
    QCOMPARE(r.find<TPanel>("Panel_Tow")->text(), QString("?"));
    Deliver(r, Primary());
    QCOMPARE(r.find<TPanel>("Panel_Tow")->text(), QString("100"));
}

void MainWindowTest::factoryResetAsksFirst()
{
    Rig r;
    r.start({"/p1"});
    r.prompter.confirmAnswer = false;
    r.writtenClear();
    r.item(r.main().timingMenuBar(), "MenuItem_FactoryReset")->trigger();
    QCOMPARE(r.prompter.confirms, 1);
    QCOMPARE(QString::fromStdString(r.prompter.lastTitle), QString("Factory Reset"));
    QCOMPARE(QString::fromStdString(r.prompter.lastText),
             QString("This operation will set all configuration parameters to their factory default settings.  "
                     "Are you sure you want to proceed?"));
    QVERIFY(r.device.written.empty());
    QCOMPARE(r.link().DispatchHoldOff(), 0);

    r.prompter.confirmAnswer = true;
    r.item(r.main().freqMenuBar(), "MenuItem_FactoryResetFO")->trigger();
    QCOMPARE(r.device.written, Framed({0x1E, 0x46}));
    QCOMPARE(r.link().DispatchHoldOff(), 12);
}

// The menu item asks; the test runner's reset (through the handler) does not.
void MainWindowTest::coldResetAsksOnAClickOnly()
{
    Rig r;
    r.start({"/p1"});
    r.prompter.confirmAnswer = false;
    r.writtenClear();
    r.item(r.main().timingMenuBar(), "MenuItem_ColdReset")->trigger();
    QCOMPARE(r.prompter.confirms, 1);
    QCOMPARE(QString::fromStdString(r.prompter.lastTitle), QString("Cold Reset"));
    QVERIFY(r.device.written.empty());
    r.prompter.confirmAnswer = true;
    r.item(r.main().freqMenuBar(), "MenuItem_ColdResetFO")->trigger();
    QCOMPARE(r.device.written, Framed({0x1E, 0x4B}));
    r.writtenClear();
    r.main().runMenuHandler("MenuItem_ColdResetClick");
    QCOMPARE(r.prompter.confirms, 2);
    QCOMPARE(r.device.written, Framed({0x1E, 0x4B}));
}

void MainWindowTest::boundHandlersEnableBothBars()
{
    Rig r;
    r.start({"/p1"});
    int shown = 0;
    r.main().setMenuHandler("MenuItem_GPSRcvrClick", [&] { ++shown; });
    QAction* t = r.item(r.main().timingMenuBar(), "MenuItem_GPSRcvr");
    QAction* f = r.item(r.main().freqMenuBar(), "MenuItem_GPSRcvrFO");
    QVERIFY(t->isEnabled() && f->isEnabled());
    t->trigger();
    f->trigger();
    QCOMPARE(shown, 2);

    // The spectrum window is shown before its request goes out.
    std::vector<uint8_t> atShow;
    r.main().setMenuHandler("MenuItem_RfSpectrumAnalyzerClick", [&] { atShow = r.device.written; });
    r.writtenClear();
    r.item(r.main().timingMenuBar(), "MenuItem_RfSpectrumAnalyzer")->trigger();
    QVERIFY(atShow.empty());
    QCOMPARE(r.device.written, Framed({0x3F, 0x01, 0x1D}));

    // Unbinding disables a window item again; a built-in item stays usable.
    r.main().setMenuHandler("MenuItem_GPSRcvrClick", nullptr);
    QVERIFY(!t->isEnabled());
    r.main().setMenuHandler("MenuItem_ColdResetClick", nullptr);
    QVERIFY(r.item(r.main().timingMenuBar(), "MenuItem_ColdReset")->isEnabled());
}

void MainWindowTest::developerModeAndAboutShowDiagnostics()
{
    const char* devItems[] = {"MenuItem_Diag", "MenuItem_DiagFO", "MenuItem_MaximRF",
                              "MenuItem_MaximRFFO", "MenuItem_IndoorClock", "MenuItem_IndoorClock1"};
    auto visible = [](Rig& r, const char* name) {
        QAction* a = r.item(r.main().timingMenuBar(), name);
        if (!a)
            a = r.item(r.main().freqMenuBar(), name);
        return a && a->isVisible();
    };
    Rig dev;
    dev.start({"-d0"});
    QVERIFY(dev.main().developerMode());
    QCOMPARE(dev.device.openCount, 0);
    for (const char* name : devItems)
        QVERIFY2(visible(dev, name), name);

    Rig plain;
    plain.start();
    for (const char* name : devItems)
        QVERIFY2(!visible(plain, name), name);
    // Double-clicking the copyright line shows the diagnostics items only.
    TForm_About& about = plain.app->aboutForm();
    QCOMPARE(about.windowTitle(), QString("About Quorlan Monitor"));
    QVERIFY(about.findChild<QPushButton*>("Button_OK"));
    about.show();
    QTest::mouseDClick(about.copyrightLabel(), Qt::LeftButton);
    QVERIFY(visible(plain, "MenuItem_Diag") && visible(plain, "MenuItem_DiagFO"));
    QVERIFY(!visible(plain, "MenuItem_MaximRF") && !visible(plain, "MenuItem_IndoorClock"));
}

void MainWindowTest::hintsReachHintBox()
{
    Rig r;
    r.start();
    r.main().show();
    QAction* hot = r.item(r.main().timingMenuBar(), "MenuItem_HotReset");
    hot->showStatusText(r.main().timingMenuBar());
    QCOMPARE(r.find<TPanel>("Panel_Stuff")->text(), QString("Packet 25"));
    // A control's hint arrives the same way.
    QWidget* serial = r.find<TPanel>("Panel_Serial");
    QStatusTipEvent tip(serial->statusTip());
    QCoreApplication::sendEvent(serial, &tip);
    QCOMPARE(r.find<TPanel>("Panel_Stuff")->text(), QString("Serial Port Configuration: Right click to set port"));

    // Hints of the program's other windows show in the hint box as well: the
    // pointer entering "Set Receiver" in "COM Settings".
    TForm_ComPort& dlg = r.app->comPortForm();
    dlg.mode = 0;
    dlg.settings = &r.main().mainSettings();
    dlg.show();
    auto* setRcvr = dlg.findChild<QCheckBox*>("CheckBox_SetRcvr");
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QCoreApplication::sendEvent(setRcvr, &enter);
    QCOMPARE(r.find<TPanel>("Panel_Stuff")->text(), QString("Serial Coniguration: Packet BC"));
    dlg.hide();

    // A window that is not the program's own leaves the hint box alone.
    QWidget stranger;
    stranger.setStatusTip("not ours");
    QStatusTipEvent foreign(stranger.statusTip());
    QCoreApplication::sendEvent(&stranger, &foreign);
    QCOMPARE(r.find<TPanel>("Panel_Stuff")->text(), QString("Serial Coniguration: Packet BC"));
}

void MainWindowTest::unitKindSwitch()
{
    Rig r;
    r.start({"/p1"});
    r.main().show();
    QVERIFY(QTest::qWaitForWindowExposed(&r.main()));
    QSignalSpy spy(&r.main(), &TForm_Main::unitKindChanged);
    QWidget* disc = r.main().statusPanel()->discStatusGroup();
    const int timingHeight = r.main().height();
    QVERIFY(!disc->isVisible());

    Deliver(r, Supplemental(1));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toBool(), true);
    QVERIFY(r.main().frequencyReference());
    QVERIFY(disc->isVisible());
    QVERIFY(r.main().freqMenuBar()->isVisible() && !r.main().timingMenuBar()->isVisible());
    QTRY_VERIFY(r.main().height() >= timingHeight + disc->height());
    // The bottom panels sit below the group.
    QWidget* serial = r.find<QWidget>("Panel_Serial");
    QVERIFY(serial->mapTo(&r.main(), QPoint()).y() > disc->mapTo(&r.main(), QPoint(0, disc->height())).y());

    // Only a change acts.
    Deliver(r, Supplemental(1));
    QCOMPARE(spy.count(), 1);

    Deliver(r, Supplemental(0));
    QCOMPARE(spy.count(), 2);
    QVERIFY(!disc->isVisible());
    QVERIFY(r.main().timingMenuBar()->isVisible() && !r.main().freqMenuBar()->isVisible());
    QTRY_COMPARE(r.main().height(), timingHeight);
    // Neither bar was deleted by the switches.
    QVERIFY(r.main().findChild<QMenuBar*>("MainMenu_FreqOut"));
}

void MainWindowTest::silenceAndWatchdogsBlankPanels()
{
    Rig r;
    r.start({"/p1"});
    auto tow = [&] { return r.find<TPanel>("Panel_Tow")->text(); };
    auto survey = [&] { return r.find<TPanel>("Panel_Survey")->text(); };
    // Bring the cycle counter to 0 so that tick 1 of each cycle is known.
    while (r.link().cycleCounter() != 0)
        r.link().Tick();

    // 8F-AC keeps coming, 8F-AB stops: the time fields go within 2 to 4 s, the status stays.
    Deliver(r, Primary());
    Deliver(r, Supplemental(0));
    QCOMPARE(tow(), QString("100"));
    QCOMPARE(survey(), QString("0"));
    for (int tick = 0; tick < 60; ++tick) {
        if (tick % 10 == 0)
            r.device.feed(Frame(Supplemental(0)));
        r.link().Tick();
    }
    QCOMPARE(tow(), QString("?"));
    QCOMPARE(r.find<TPanel>("Panel_Tow")->color(), Colors::White);
    QCOMPARE(survey(), QString("0"));

    // Then total silence: everything tagged is blanked within 2 s.
    for (int tick = 0; tick < 40; ++tick)
        r.link().Tick();
    QCOMPARE(survey(), QString("?"));
    QCOMPARE(r.find<TShape>("Shape_MinB1")->brushColor(), Colors::Gray);
    QCOMPARE(r.find<TPanel>("Panel_SV1")->text(), QString("?"));
}

void MainWindowTest::clearAllHidesCustomMenu()
{
    Rig r;
    r.start();
    QAction* custom = r.main().customMenu()->menuAction();
    QCOMPARE(custom->objectName(), QString("MenuItem_Custom"));
    QVERIFY(!custom->isVisible());
    custom->setText("Acme Board");
    custom->setVisible(true);
    r.link().ClearStatusDisplay(false, 2);
    QVERIFY(custom->isVisible());
    // A window the main window owns keeps its tagged panels.
    QWidget other(&r.main(), Qt::Window);
    auto* own = new TPanel("Panel_Other", &other, "12.5");
    SetTag(own, 1);
    r.link().ClearStatusDisplay(false, 10);
    QVERIFY(!custom->isVisible());
    QCOMPARE(custom->text(), QString("Custom"));
    QCOMPARE(own->text(), QString("12.5"));
}

void MainWindowTest::pulledDeviceLeavesProgramRunning()
{
    Rig r;
    r.ports = {"/dev/ttyUSB0"};
    r.openable = {};
    r.start({"--port", "/dev/ttyUSB0"});
    Deliver(r, Primary());
    QCOMPARE(r.find<TPanel>("Panel_Tow")->text(), QString("100"));

    QCOMPARE(r.shownTitle(), QString("Quorlan GPS Timing Monitor \u2014 QuorlanMon /dev/ttyUSB0"));
    r.device.pull("device removed");
    QVERIFY(!r.link().mainPort().open);
    QCOMPARE(r.serialText(), QString("No Com Port"));
    QCOMPARE(r.shownTitle(), QString("Quorlan GPS Timing Monitor \u2014 QuorlanMon COM0"));
    QCOMPARE(r.main().currentPort(), 0);
    QVERIFY(r.find<TPanel>("Panel_Stuff")->text().contains("device removed"));
    // The tick goes on without the device; sends are dropped.
    for (int i = 0; i < 25; ++i)
        r.link().Tick();
    r.writtenClear();
    r.main().runMenuHandler("MenuItem_SaveConfigClick");
    QVERIFY(r.device.written.empty());

    // Plugged back in: the pop-up offers it again and it opens.
    r.openable = {"/dev/ttyUSB0"};
    r.main().PopupMenu_ComPortsPopup();
    QAction* usb = r.main().comPortPopup()->actions().value(2);
    QVERIFY(usb && !usb->isChecked());
    usb->trigger();
    QVERIFY(r.link().mainPort().open);
    QCOMPARE(r.serialText(), QString("/dev/ttyUSB0 9600 8-O-1"));
    Deliver(r, Primary());
    QCOMPARE(r.find<TPanel>("Panel_Tow")->text(), QString("100"));
}

// A lost device is tried again while "Reconnect automatically" is on, and
// opened once it is there; never when the user turned it off, chose another
// port meanwhile, or the port is lent to a replay, nor when it was a
// pseudo-terminal's number (that number goes to whichever terminal is opened
// next, someone else's line).
void MainWindowTest::lostDeviceReconnectsWhenItIsBack()
{
    struct Case {
        const char* what;
        std::string device;
        bool reconnect;
        bool back;
        bool otherChosen;
        bool lent;
        bool reopened;
    } cases[] = {
        {"back", "/dev/ttyUSB0", true, true, false, false, true},
        {"still away", "/dev/ttyUSB0", true, false, false, false, false},
        {"turned off", "/dev/ttyUSB0", false, true, false, false, false},
        {"another port chosen", "/dev/ttyUSB0", true, true, true, false, false},
        {"lent to a replay", "/dev/ttyUSB0", true, true, false, true, false},
        {"a pseudo-terminal", "/dev/pts/7", true, true, false, false, false},
    };
    for (const Case& c : cases) {
        Rig r;
        r.ports = {c.device, "/dev/ttyUSB1"};
        r.openable = {"/dev/ttyUSB1"};
        r.start({"--port", c.device});
        r.main().setReconnectAutomatically(c.reconnect);
        r.device.pull("device removed");
        QCOMPARE(r.main().lostDevice(), c.device);
        // The lost device stays in the pop-up, with the reconnect choice.
        r.main().PopupMenu_ComPortsPopup();
        QStringList names;
        for (QAction* a : r.main().comPortPopup()->actions())
            names << a->text();
        QVERIFY2(names.contains(QString::fromStdString(c.device)), c.what);
        QAction* again = r.main().comPortPopup()->findChild<QAction*>("MenuItem_Reconnect");
        QVERIFY(again && again->isChecked() == c.reconnect);
        const bool pty = c.device.starts_with("/dev/pts/");
        QVERIFY2(r.main().findChild<QTimer*>("Timer_Reconnect")->isActive() == (c.reconnect && !pty), c.what);
        QVERIFY2(r.hintText().contains("not reopened by itself") == pty, c.what);

        if (c.otherChosen)
            r.main().OpenMainDevice("/dev/ttyUSB1", r.main().mainSettings());
        ReplayTransport replay;
        QTemporaryDir tmp;
        const std::string log = tmp.filePath("x.zlk").toStdString();
        if (c.lent) {
            std::ofstream(log).put('x');
            QVERIFY(r.link().session().lendMain(replay, log));
        }
        if (c.back)
            r.openable.push_back(c.device);
        const int opens = r.device.openCount;
        r.main().reconnectTick();
        const bool reopened = r.device.openCount > opens && r.device.openedName == c.device;
        QVERIFY2(reopened == c.reopened, c.what);
        if (c.reopened) {
            QVERIFY(r.link().mainPort().open);
            QVERIFY(r.hintText().contains("reconnected"));
            QVERIFY(r.main().lostDevice().empty());
        }
        if (c.lent)
            r.link().session().giveBackMain();
    }

    // The choice is kept in the INI.
    Rig r;
    r.start();
    r.main().setReconnectAutomatically(false);
    QCOMPARE(ReadMainPortIni(r.ini()).reconnect, false);
}

void MainWindowTest::logStatusIndicatorsAndClick()
{
    Rig r;
    r.start();
    r.main().show();
    r.main().setLogIndicators(true, false);
    QCOMPARE(r.find<TShape>("Shape_ZelkLog")->brushColor(), Colors::Lime);
    QCOMPARE(r.find<TShape>("Shape_DataLog")->brushColor(), Colors::Gray);
    int opened = 0;
    r.main().setMenuHandler("MenuItem_LoggingClick", [&] { ++opened; });
    QTest::mouseClick(r.find<QGroupBox>("GroupBox_LogStatus"), Qt::LeftButton);
    QTest::mouseClick(r.find<QWidget>("Label_DataLog"), Qt::LeftButton);
    QCOMPARE(opened, 2);
    // Tx lights on a send and goes dark within two ticks.
    r.main().OpenMainDevice("/dev/ttyUSB0", r.main().mainSettings());
    r.main().runMenuHandler("MenuItem_SaveConfigClick");
    QCOMPARE(r.find<TShape>("Shape_TxLED")->brushColor(), Colors::Lime);
    r.link().Tick();
    r.link().Tick();
    QCOMPARE(r.find<TShape>("Shape_TxLED")->brushColor(), Colors::Gray);
}

namespace {
std::vector<uint8_t> Condition(uint8_t discMode, uint16_t critical, uint16_t minor, uint32_t holdover = 0)
{
    std::vector<uint8_t> p = Supplemental(1);
    p[3] = discMode;
    PutU32(holdover, &p[5]);
    PutU16(critical, &p[9]);
    PutU16(minor, &p[11]);
    return p;
}
} // namespace

void MainWindowTest::hintBoxShowsTheConditionAtAGlance()
{
    Rig r;
    r.start({"/p1"});
    r.main().show();
    auto* box = r.find<TPanel>("Panel_Stuff");
    QCOMPARE(box->text(), QString());

    struct Case {
        std::vector<uint8_t> report;
        const char* text;
        QColor color;
    };
    const std::vector<Case> cases = {
        {Condition(0, 0, 0), "Locked: disciplining, 0 satellites", Colors::Lime},
        {Condition(3, 0, 0x0002, 4000), "Manual holdover for 1 h 06 min 40 s", Colors::Yellow},
        {Condition(3, 0x0010, 0x0002, 4001), "Critical alarm: Osc Control Voltage", Colors::Red},
        {Condition(4, 0, 0x0004), "Antenna shorted", Colors::Yellow},
    };
    for (const Case& c : cases) {
        Deliver(r, c.report);
        QTRY_COMPARE(box->text(), QString(c.text));
        QCOMPARE(box->color(), c.color);
    }
    // A hint takes the box while it shows, and gives it back when it goes.
    QStatusTipEvent tip("Packet 25");
    QCoreApplication::sendEvent(&r.main(), &tip);
    QCOMPARE(box->text(), QString("Packet 25"));
    QVERIFY(!box->color().isValid());
    Deliver(r, Condition(0, 0, 0));
    QTest::qWait(20);
    QCOMPARE(box->text(), QString("Packet 25"));
    QStatusTipEvent gone{QString()};
    QCoreApplication::sendEvent(&r.main(), &gone);
    QCOMPARE(box->text(), QString("Locked: disciplining, 0 satellites"));

    // Many reports between two passes of the event loop: the box shows the last.
    Deliver(r, Condition(4, 0, 0x0004));
    Deliver(r, Condition(3, 0, 0, 61));
    QTRY_COMPARE(box->text(), QString("Manual holdover for 1 min 01 s"));

    // A silent receiver has no condition to tell.
    for (int tick = 0; tick < 60; ++tick)
        r.link().Tick();
    QTRY_COMPARE(box->text(), QString());
    QVERIFY(!box->color().isValid());
}

void MainWindowTest::eventsWindowListsChangesNewestFirst()
{
    Rig r;
    r.ports = {"/dev/ttyUSB0"};
    r.start({"--port", "/dev/ttyUSB0"});
    for (QMenuBar* bar : {r.main().timingMenuBar(), r.main().freqMenuBar()}) {
        QAction* a = r.item(bar, bar == r.main().timingMenuBar() ? "MenuItem_Events" : "MenuItem_EventsFO");
        QVERIFY(a && a->isEnabled());
        QCOMPARE(a->text(), QString("&Events..."));
    }
    Deliver(r, Condition(0, 0, 0x0040));
    Deliver(r, Condition(3, 0, 0x0000, 1));
    r.main().runMenuHandler("MenuItem_WarmResetClick");
    r.device.pull("device removed");

    r.main().runMenuHandler("MenuItem_EventsClick");
    TForm_Events& form = r.app->eventsForm();
    QVERIFY(form.isVisible());
    QCOMPARE(form.windowTitle(), QString("Events"));
    auto* table = form.findChild<QTableWidget*>("Table_Events");
    QVERIFY(table);
    QStringList texts;
    for (int row = 0; row < table->rowCount(); ++row)
        texts << table->item(row, 3)->text();
    QCOMPARE(texts, (QStringList{"Port /dev/ttyUSB0 lost: device removed", "Warm reset sent",
                                 "Minor alarm cleared: Stored Position", "Holdover began",
                                 "Disciplining mode (0) Normal -> (3) Manual Holdover",
                                 "Minor alarm set: Stored Position", "Disciplining mode (0) Normal",
                                 "Receiver mode (0) Automatic (2D/3D)", "Port /dev/ttyUSB0 opened"}));
    QCOMPARE(table->item(0, 2)->text(), QString("Port"));

    // While shown, new events reach the table within a refresh; the plots mark them too.
    // (The port opened at start came before the plots window.)
    QCOMPARE(r.app->plotsForm().history().markerCount(), size_t(table->rowCount() - 1));
    r.main().OpenMainDevice("/dev/ttyUSB0", r.main().mainSettings());
    QTRY_COMPARE(table->item(0, 3)->text(), QString("Port /dev/ttyUSB0 opened"));
    QCOMPARE(r.app->plotsForm().history().markerCount(), size_t(table->rowCount() - 1));

    // Export writes every event held, oldest first; Clear empties the list.
    QTemporaryDir out;
    r.prompter.fileAnswer = out.filePath("events.csv").toStdString();
    form.findChild<QPushButton*>("Button_Export")->click();
    QFile f(out.filePath("events.csv"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(f.readAll()).split("\r\n", Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 1 + table->rowCount());
    QVERIFY(lines[1].endsWith(",Port,Port /dev/ttyUSB0 opened"));
    form.findChild<QPushButton*>("Button_Clear")->click();
    QCOMPARE(table->rowCount(), 0);
    QCOMPARE(r.app->events().size(), size_t(0));
}

// The health light: amber for a PPS offset past its threshold, green once the
// dialog raises it, red when the port is lost; each change is an event, and
// the thresholds are kept in the INI file.
void MainWindowTest::healthLightFollowsTheThresholds()
{
    Rig r;
    r.start({"/p1"});
    auto* light = r.find<QToolButton>("Button_Health");
    QCOMPARE(light->text(), QString("No data"));
    std::vector<uint8_t> ac = Supplemental(1);
    PutSingle(500.0f, &ac[17]);   // PPS offset, ns
    Deliver(r, ac);
    QCOMPARE(light->text(), QString("Warning"));
    QVERIFY(light->toolTip().contains("PPS offset 500 ns over 100 ns"));

    TForm_Alerts& form = r.app->alertsForm();
    form.show();
    auto* pps = form.findChild<QLineEdit*>("Edit_PpsOffset");
    QCOMPARE(pps->text(), QString("100"));
    pps->setText("");
    form.Button_OkClick();
    QCOMPARE(form.findChild<QLabel*>("Label_Status")->text(), QString("Not sent: PPS Offset (ns) is empty"));
    QCOMPARE(light->text(), QString("Warning"));
    pps->setText("1000");
    form.Button_OkClick();
    QCOMPARE(light->text(), QString("Healthy"));
    QCOMPARE(ReadAlertThresholds(r.ini()).ppsOffsetNs, 1000.0);

    r.device.pull("unplugged");
    QTRY_COMPARE(light->text(), QString("Alarm"));

    // Ctrl+Q closes the program's main window (and writes the INI file).
    r.main().show();
    QVERIFY(QTest::qWaitForWindowExposed(&r.main()));
    QTest::keyClick(&r.main(), Qt::Key_Q, Qt::ControlModifier);
    QVERIFY(!r.main().isVisible());
    std::vector<std::string> alerts;
    for (const AlertLogEntry& e : r.app->alerts().log())
        alerts.push_back(e.text);
    QCOMPARE(alerts, (std::vector<std::string>{"Health amber: PPS offset 500 ns over 100 ns", "Health green",
                                               "Health red: Link lost"}));
}

QTEST_MAIN(MainWindowTest)
#include "gui_main_window.moc"
