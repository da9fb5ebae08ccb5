// The "ICM Tests" window driven through its controls: refusals at Start,
// the buttons while a test runs, the elapsed time on the test clock, the
// TOD test's hold on the main port (also when the window closes or the
// port goes away), and its opening from the Binary Protocol window.
//
// QUORLAN_ICM_SCREENSHOTS=<dir> also saves each tab as a PNG.
#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <fstream>
#include <memory>
#include <sstream>

#include "app/MainForm.h"
#include "app/QuorlanApp.h"
#include "customer/VandrelBinary.h"
#include "customer/ZelkCustomerPort.h"
#include "icm/IcmTests.h"
#include "icm/IcmTestTool.h"
#include "indoorclock/ReferenceFiles.h"
#include "platform/Prompter.h"
#include "platform/SettingsStore.h"
#include "sim/SimAidingData.h"
#include "support/CustomerFrames.h"
#include "support/FakeDeviceApp.h"
#include "support/FakeTransport.h"
#include "support/FileText.h"
#include "support/IcmFakes.h"
#include "support/WidgetTesting.h"
#include "ui/Widgets.h"
#include "zelk/Commands.h"
#include "zelk/ZelkLink.h"

using namespace custtest;
using namespace icmtest;

namespace {
template <typename T>
T* Find(QWidget* root, const char* name)
{
    return FindWidget<T>(root, name);
}

// The window with the real Binary Protocol window on a fake device.
struct Rig {
    FakeTransport device;
    ZelkLink link{&device};
    ZelkCustomerPort port{link, [] { return PortSettings{}; }};
    MemorySettings settings;
    ScriptedPrompter prompter;
    TForm_VandrelBinary binary{port, settings, prompter};
    ManualClock clock;
    StepLog log{clock};
    FakeReferenceSteps reference{log};
    int coldResets = 0;
    IcmTestTool icm{link, binary, reference, prompter, [this] {
                      ++coldResets;
                      SendReset(link, kResetCold);
                  }, clock, nullptr};
    QTemporaryDir dir;

    Rig()
    {
        if (link.OpenMain(1, "COM1", PortSettings{}) != 0)
            qFatal("no port");
        icm.show();
    }
    QWidget* w() { return &icm.window(); }
    std::string path(const char* name) const { return (dir.path() + "/" + name).toStdString(); }
    void type(const char* edit, const std::string& text) { Find<QLineEdit>(w(), edit)->setText(QString::fromStdString(text)); }
    void click(const char* button) { QTest::mouseClick(Find<QPushButton>(w(), button), Qt::LeftButton); }
    bool enabled(const char* button) { return Find<QPushButton>(w(), button)->isEnabled(); }
    QString label(const char* name) { return Find<QLabel>(w(), name)->text(); }
};

const char* const kStarts[] = {"Button_Start", "Button_StartTTFF", "Button_Start_TOD", "Button_StartTrack",
                               "Button_StartPosUncer"};

void SaveShot(QWidget* w, const QString& name)
{
    QApplication::processEvents();
    const QPixmap shot = w->grab();
    QVERIFY(!shot.isNull());
    const QByteArray dir = qgetenv("QUORLAN_ICM_SCREENSHOTS");
    if (dir.isEmpty())
        return;
    QDir().mkpath(QString::fromLocal8Bit(dir));
    QVERIFY(shot.save(QString::fromLocal8Bit(dir) + "/" + name + ".png", "PNG"));
}
} // namespace

class GuiIcm : public QObject {
    Q_OBJECT
private slots:
    void tabsAndControls()
    {
        Rig r;
        auto* pages = Find<QTabWidget>(r.w(), "PageControl_Tests");
        QCOMPARE(r.w()->windowTitle(), QString("ICM Tests"));
        QStringList captions;
        for (int i = 0; i < pages->count(); ++i)
            captions << pages->tabText(i);
        QCOMPARE(captions, (QStringList{"Acquisition", "TTFF", "TOD", "Tracking", "Pos Uncer"}));
        for (const char* s : {"Button_Stop", "Button_StopTTFF", "Button_Stop_TOD", "Button_StopTrack", "Button_StopPosUncer"})
            QVERIFY(!r.enabled(s));
        for (const char* s : kStarts)
            QVERIFY(r.enabled(s));
        for (const char* t : {"Timer_Tests", "Timer_TTFF", "Timer_Track", "Timer_PosUncer", "Timer_TOD"})
            QVERIFY(!r.w()->findChild<QTimer*>(t)->isActive());
        QCOMPARE(r.w()->findChild<QTimer*>("Timer_TOD")->interval(), 7);
        QCOMPARE(r.w()->findChild<QTimer*>("Timer_Tests")->interval(), 1000);
        // "Use Profile File" enables the profile's edit and button.
        QVERIFY(!Find<QLineEdit>(r.w(), "Edit_ProfileFile")->isEnabled());
        pages->setCurrentIndex(int(IcmTest::PosUncer));
        Find<QCheckBox>(r.w(), "CheckBox_UseProfile")->click();
        QVERIFY(Find<QLineEdit>(r.w(), "Edit_ProfileFile")->isEnabled());
        QVERIFY(r.enabled("Button_BrowseProfile"));

        // Each browse button asks for its kind of file.
        const struct {
            const char* button;
            const char* edit;
            const char* extension;
            const char* filter;
        } browse[] = {
            {"Button_Browse", "Edit_LogFile", "csv", "CSV Files (*.csv);;All Files (*.*)"},
            {"Button_BrowseTTFF", "Edit_TTFFLogFile", "log", "ZELK Files (*.log);;All Files (*.*)"},
            {"Button_BrowseTOD", "Edit_TODLogFile", "log", "ZELK Files (*.log);;All Files (*.*)"},
            {"Button_BrowseTrack", "Edit_TrackLogFile", "csv", "CSV Files (*.csv);;All Files (*.*)"},
            {"Button_BrowsePosUncer", "Edit_PosUncerLogFile", "log", "ZELK Files (*.log);;All Files (*.*)"},
            {"Button_BrowseProfile", "Edit_ProfileFile", "txt", "ZELK Files (*.txt);;All Files (*.*)"},
        };
        for (const auto& b : browse) {
            r.prompter.fileAnswer = std::string("/tmp/chosen-") + b.edit;
            pages->setCurrentWidget(Find<QPushButton>(r.w(), b.button)->parentWidget());
            r.click(b.button);
            QCOMPARE(Find<QLineEdit>(r.w(), b.edit)->text(), QString::fromStdString(r.prompter.fileAnswer));
            QCOMPARE(r.prompter.lastFileRequest.defaultExtension, std::string(b.extension));
            QCOMPARE(r.prompter.lastFileRequest.filter, std::string(b.filter));
        }
        // Cancelled: the edit keeps its name.
        r.prompter.fileAnswer.clear();
        r.click("Button_Browse");
        QCOMPARE(Find<QLineEdit>(r.w(), "Edit_LogFile")->text(), QString("/tmp/chosen-Edit_LogFile"));
    }

    void refusedStarts()
    {
        Rig r;
        const struct {
            const char* start;
            const char* edit;
            std::string file;
            bool useProfile;
            std::string profile;
            std::string text;
        } table[] = {
            {"Button_Start", "Edit_LogFile", "", false, "", "No file selected."},
            {"Button_StartTTFF", "Edit_TTFFLogFile", "", false, "", "No file selected."},
            {"Button_Start_TOD", "Edit_TODLogFile", "", false, "", "No file selected."},
            {"Button_StartTrack", "Edit_TrackLogFile", "", false, "", "No file selected."},
            {"Button_StartPosUncer", "Edit_PosUncerLogFile", "", false, "", "No log file selected."},
            {"Button_StartPosUncer", "Edit_PosUncerLogFile", "pu.log", true, "", "No profile file selected."},
            {"Button_StartPosUncer", "Edit_PosUncerLogFile", "pu.log", true, "bad.txt", "Error in profile file.\nLine 2: a row must give exactly five numbers."},
        };
        std::ofstream(r.path("bad.txt")) << "3\n1 2 3\n";
        for (const auto& row : table) {
            r.type(row.edit, row.file.empty() ? std::string() : r.path(row.file.c_str()));
            Find<QCheckBox>(r.w(), "CheckBox_UseProfile")->setChecked(row.useProfile);
            r.type("Edit_ProfileFile", row.profile.empty() ? std::string() : r.path(row.profile.c_str()));
            const int before = r.prompter.informs;
            r.click(row.start);
            QCOMPARE(r.prompter.informs, before + 1);
            QCOMPARE(r.prompter.lastText, row.text);
            QCOMPARE(r.prompter.lastTitle, std::string());
            QVERIFY(!r.icm.runner().active());
        }
        QVERIFY(r.log.steps.empty());
        QCOMPARE(r.coldResets, 0);
    }

    // While TTFF runs, no other test starts; its timer moves the elapsed
    // time; Stop ends it and frees the buttons.
    void runningTest()
    {
        Rig r;
        r.type("Edit_TTFFLogFile", r.path("ttff.log"));
        Find<QCheckBox>(r.w(), "CheckBox_SkipWarmUp")->setChecked(true);
        QVERIFY(QTest::qWaitForWindowActive(r.w()));
        r.click("Button_StartTTFF");
        QVERIFY(r.icm.runner().ttff().running());
        for (const char* s : kStarts)
            QVERIFY(!r.enabled(s));
        QVERIFY(r.enabled("Button_StopTTFF"));
        QVERIFY(r.w()->findChild<QTimer*>("Timer_TTFF")->isActive());
        // The unit's cold reset through the main window, then the Binary
        // Protocol window shown with automatic uploads off.
        QCOMPARE(r.coldResets, 1);
        QCOMPARE(r.device.written, Frame({0x1E, 0x4B}));
        QVERIFY(r.binary.isVisible());
        QVERIFY(!r.binary.automaticUploads());
        // Shown, but the campaign's window keeps the focus, at every reset.
        QApplication::processEvents();
        QCOMPARE(QApplication::activeWindow(), r.w());
        for (int i = 0; i < 6; ++i) {
            r.clock.advance(1000);
            r.icm.window().Timer_TTFFTimer();
        }
        QCOMPARE(r.label("Label_ElapsedTTFF"), QString("00:00:06"));
        QCOMPARE(r.coldResets, 2);
        QVERIFY(r.binary.automaticUploads());   // the measuring reset turns them on
        QApplication::processEvents();
        QCOMPARE(QApplication::activeWindow(), r.w());
        QVERIFY(Find<QLabel>(r.w(), "Label_Status")->text().contains("TTFF: unit under test cold reset"));
        r.click("Button_StopTTFF");
        QVERIFY(!r.icm.runner().active());
        for (const char* s : kStarts)
            QVERIFY(r.enabled(s));
        QVERIFY(!r.enabled("Button_StopTTFF"));
        QVERIFY(!r.w()->findChild<QTimer*>("Timer_TTFF")->isActive());
        QCOMPARE(ReadWholeFile(r.path("ttff.csv")), std::string(kTtffLogHeader));

        // The test length of the profile at Pos Uncer's Start.
        r.type("Edit_PosUncerLogFile", r.path("pu.log"));
        Find<QCheckBox>(r.w(), "CheckBox_SkipWarmUpPosUncer")->setChecked(true);
        r.click("Button_StartPosUncer");
        QVERIFY(r.icm.runner().posUncer().running());
        QCOMPARE(r.label("Label_TestLength"), QString("24:20:00"));
        r.click("Button_StopPosUncer");
    }

    // The TOD test takes the port from the main loop and reads it itself;
    // closing the window (when the user agrees) gives it back.
    void todTestHoldsThePort()
    {
        Rig r;
        r.type("Edit_TODLogFile", r.path("tod.log"));
        r.click("Button_Start_TOD");
        QVERIFY(r.icm.runner().tod().running());
        QVERIFY(r.link.session().mainLent());
        QVERIFY(r.w()->findChild<QTimer*>("Timer_TOD")->isActive());
        const Bytes tod = Tod(2300u * 604800u, 18, 0x68, 0);
        r.device.feed(tod);
        r.link.Tick();                         // the main loop reads nothing now
        QCOMPARE(r.device.incoming.size(), tod.size());
        r.icm.window().Timer_TODTimer();
        r.clock.advance(1000);
        r.device.feed(Framed(tod));
        r.icm.window().Timer_TODTimer();
        QCOMPARE(Find<TPanel>(&r.binary, "Panel_NumTod")->text(), QString("2"));

        r.prompter.confirmAnswer = false;
        r.icm.window().close();
        QVERIFY(r.w()->isVisible());
        QVERIFY(r.icm.runner().tod().running());
        QVERIFY(r.prompter.lastText.find("The TOD test is running.") == 0);
        r.prompter.confirmAnswer = true;
        r.icm.window().close();
        QVERIFY(!r.w()->isVisible());
        QVERIFY(!r.icm.runner().tod().running());
        QVERIFY(!r.link.session().mainLent());
        QVERIFY(r.link.mainPort().open);
        QCOMPARE(ReadWholeFile(r.path("tod.log")), std::string("1000\n"));
        // The main loop has the port again.
        r.device.feed(Frame({0x8F, 0xAB}));
        r.link.Tick();
        QVERIFY(r.device.incoming.empty());
    }

    void todTestEndsWhenThePortGoes()
    {
        Rig r;
        r.type("Edit_TODLogFile", r.path("tod.log"));
        r.click("Button_Start_TOD");
        QVERIFY(r.icm.runner().tod().running());
        r.device.pull("device removed");
        QVERIFY(!r.icm.runner().tod().running());
        QVERIFY(!r.link.session().mainLent());
        QVERIFY(!r.w()->findChild<QTimer*>("Timer_TOD")->isActive());
        QVERIFY(r.enabled("Button_Start_TOD"));
        QTRY_COMPARE(r.prompter.lastText, std::string("The TOD test stopped: the port was lost: device removed."));
        QCOMPARE(ReadWholeFile(r.path("tod.log")), std::string("Test stopped: the port was lost: device removed\n"));
    }

    void screenshots()
    {
        Rig r;
        // A reference directory with a position file: the upload goes out.
        const std::vector<uint8_t> pos = ReferencePositionFile(0.75f, -1.25f, 321.0f);
        QVERIFY(WriteFileBytes(ReferencePath(r.dir.path().toStdString(), "pos1.dat"), pos.data(), pos.size(), nullptr));
        r.settings.setValue(kReferenceDirectoryKey, r.dir.path().toStdString());
        r.type("Edit_LogFile", "/data/icm/acquisition.csv");
        r.type("Edit_TTFFLogFile", "/data/icm/ttff.log");
        r.type("Edit_TODLogFile", "/data/icm/tod.log");
        r.type("Edit_TrackLogFile", "/data/icm/tracking.csv");
        r.type("Edit_PosUncerLogFile", r.path("posuncer.log"));
        Find<QCheckBox>(r.w(), "CheckBox_UseProfile")->setChecked(true);
        r.icm.window().CheckBox_UseProfileClick();
        r.type("Edit_ProfileFile", "/data/icm/profile.txt");
        r.icm.window().CheckBox_UseProfileClick();
        Find<QCheckBox>(r.w(), "CheckBox_UseProfile")->setChecked(false);
        r.icm.window().CheckBox_UseProfileClick();
        Find<QCheckBox>(r.w(), "CheckBox_SkipWarmUpPosUncer")->setChecked(true);
        // Pos Uncer running for a while, so its tab shows a test under way.
        r.click("Button_StartPosUncer");
        r.type("Edit_PosUncerLogFile", "/data/icm/posuncer.log");   // as it would read on a bench
        for (int i = 0; i < 11; ++i) {
            r.clock.advance(1000);
            r.icm.window().Timer_PosUncerTimer();
        }
        // What the pictures show: Pos Uncer under way, and each tab's own
        // page in front when it is taken.
        QVERIFY(!Find<QPushButton>(r.w(), "Button_StartPosUncer")->isEnabled());
        QVERIFY(Find<QPushButton>(r.w(), "Button_StopPosUncer")->isEnabled());
        auto* pages = Find<QTabWidget>(r.w(), "PageControl_Tests");
        const char* names[] = {"icm-acquisition", "icm-ttff", "icm-tod", "icm-tracking", "icm-posuncer"};
        QCOMPARE(pages->count(), 5);
        for (int i = 0; i < pages->count(); ++i) {
            pages->setCurrentIndex(i);
            QVERIFY(pages->widget(i)->isVisible());
            for (int j = 0; j < pages->count(); ++j)
                QVERIFY(j == i || !pages->widget(j)->isVisible());
            SaveShot(r.w(), names[i]);
        }
        r.click("Button_StopPosUncer");
        QVERIFY(Find<QPushButton>(r.w(), "Button_StartPosUncer")->isEnabled());
    }

    // "Test" of the Binary Protocol window opens the window; without the
    // IndoorClock tool's reference the tests that need it say so; the TOD test's
    // hold shows in the main window's port panel.
    void openedFromTheBinaryProtocolWindow()
    {
        FakeDeviceApp program;
        QuorlanApp& app = program.app;
        QVERIFY(program.start());
        auto* test = Find<QAction>(&app.binaryProtocolForm(), "Test1");
        QVERIFY(test->isEnabled());
        test->trigger();
        QWidget* w = &app.icmTests().window();
        QVERIFY(w->isVisible());

        Find<QLineEdit>(w, "Edit_LogFile")->setText(program.dir.filePath("acq.csv"));
        QTest::mouseClick(Find<QPushButton>(w, "Button_Start"), Qt::LeftButton);
        QCOMPARE(program.prompter.lastText, std::string("Not connected to Reference (Tools > ZELK Aiding...)."));

        auto* serial = Find<TPanel>(&app.mainForm(), "Panel_Serial");
        const QString before = serial->text();
        Find<QLineEdit>(w, "Edit_TODLogFile")->setText(program.dir.filePath("tod.log"));
        QTest::mouseClick(Find<QPushButton>(w, "Button_Start_TOD"), Qt::LeftButton);
        QVERIFY(app.icmTests().runner().tod().running());
        QCOMPARE(serial->text(), QString("COM1 lent to the TOD test"));
        QTest::mouseClick(Find<QPushButton>(w, "Button_Stop_TOD"), Qt::LeftButton);
        QCOMPARE(serial->text(), before);
        QVERIFY(app.link().mainPort().open);
        QVERIFY(app.mainForm().findChild<QTimer*>("Timer_ZelkTimer")->isActive());
    }
};

QTEST_MAIN(GuiIcm)
#include "gui_icm.moc"
