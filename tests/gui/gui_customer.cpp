// The customer protocol's windows driven through their controls: bytes
// arriving on the port fill the panels, clicks send exact frames, boxes
// that do not convert are refused.
//
// QUORLAN_CUSTOMER_SCREENSHOTS=<dir> also saves each window as a PNG.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <cmath>
#include <filesystem>
#include <memory>

#include "app/MainForm.h"
#include "app/QuorlanApp.h"
#include "ui/Widgets.h"
#include "customer/HwFwInfo.h"
#include "customer/RequestAiding.h"
#include "customer/ShowAiding.h"
#include "customer/VandrelBinary.h"
#include "customer/VandrelSendRaw.h"
#include "customer/VandrelStatus.h"
#include "customer/VandrelUploadMessages.h"
#include "indoorclock/ReferenceFiles.h"
#include "platform/Prompter.h"
#include "platform/SettingsStore.h"
#include "sim/SimAidingData.h"
#include "support/CustomerFrames.h"
#include "support/FakeCustomerPort.h"
#include "support/FakeDeviceApp.h"
#include "support/FakeTransport.h"
#include "support/WidgetTesting.h"

using namespace custtest;

namespace {
template <typename T>
T* Find(QWidget* root, const char* name)
{
    return FindWidget<T>(root, name);
}

void Click(QWidget* root, const char* button) { QTest::mouseClick(Find<QPushButton>(root, button), Qt::LeftButton); }
void Type(QWidget* root, const char* edit, const QString& text) { Find<QLineEdit>(root, edit)->setText(text); }
QString PanelText(QWidget* root, const char* name) { return Find<TPanel>(root, name)->text(); }
QColor ShapeColor(QWidget* root, const QString& name) { return Find<TShape>(root, name.toLatin1().constData())->brushColor(); }

// One window and everything it talks to.
struct Rig {
    FakeCustomerPort port;
    MemorySettings settings;
    ScriptedPrompter prompter;
    std::unique_ptr<TForm_VandrelBinary> w;
    std::vector<std::pair<int, std::function<void()>>> steps;   // scheduled, not yet run
    std::vector<int> delays;
    int quits = 0;

    Rig()
    {
        w = std::make_unique<TForm_VandrelBinary>(port, settings, prompter);
        w->schedule = [this](int ms, std::function<void()> f) {
            delays.push_back(ms);
            steps.emplace_back(ms, std::move(f));
        };
        w->quitApplication = [this] { ++quits; };
        w->show();
    }
    // Runs the scheduled steps in order, with the ones they schedule.
    void runSteps()
    {
        while (!steps.empty()) {
            auto f = std::move(steps.front().second);
            steps.erase(steps.begin());
            f();
        }
    }
    // The messages of the frames written since the last call.
    std::vector<Bytes> sent()
    {
        std::vector<Bytes> out;
        for (const Bytes& f : port.writes)
            out.push_back(MessageOf(f));
        port.writes.clear();
        return out;
    }
    QString memo() const { return Find<QPlainTextEdit>(w.get(), "Memo_SB_Status")->toPlainText(); }
    void trigger(const char* action) { Find<QAction>(w.get(), action)->trigger(); }
};

void SaveShot(QWidget* w, const char* name)
{
    const QByteArray dir = qgetenv("QUORLAN_CUSTOMER_SCREENSHOTS");
    if (dir.isEmpty())
        return;
    QDir().mkpath(QString::fromLocal8Bit(dir));
    QApplication::processEvents();
    QVERIFY(w->grab().save(QString::fromLocal8Bit(dir) + "/" + name + ".png", "PNG"));
}
} // namespace

class GuiCustomer : public QObject {
    Q_OBJECT
private slots:
    void timeOfDayPanelsAndIndicators();
    void lastAckAddressesAndHiddenWindow();
    void protocolSwitchAndPrepareAndExit();
    void commandsAndPosition();
    void referenceDirectoryAndAutomaticUploads();
    void informationWindows();
    void sendRawData();
    void requestAndShowAiding();
    void mainMenuOpensTheWindowOnTheMainPort();
};

void GuiCustomer::timeOfDayPanelsAndIndicators()
{
    Rig r;
    QWidget* w = r.w.get();
    for (int i = 0; i < 8; ++i)
        QCOMPARE(ShapeColor(w, QString("Shape_StatusB%1").arg(i)), Colors::Gray);
    const struct {
        uint8_t status, error;
        const char* statErr;
        const char* statusColors;   // per bit: L lime, Y yellow
        const char* errorColors;    // L lime, R red
    } cases[] = {
        {0x68, 0x00, "0x68 / 0x00", "LLLLLLLL", "LLLLLLLL"},   // every bit in its good state
        {0x97, 0xFF, "0x97 / 0xFF", "YYYYYYYY", "RRRRRRRR"},   // every bit in its bad state
        {0x01, 0x04, "0x01 / 0x04", "YLLYLYYL", "LLRLLLLL"},
    };
    int n = 0;
    for (const auto& c : cases) {
        r.port.arrive(Tod(2300u * 604800u + 302400u + 7u, 18, c.status, c.error));
        ++n;
        QCOMPARE(PanelText(w, "Panel_WN"), QString("2300"));
        QCOMPARE(PanelText(w, "Panel_TOW"), QString("302407"));
        QCOMPARE(PanelText(w, "Panel_Utc"), QString("18"));
        QCOMPARE(PanelText(w, "Panel_StatErr"), QString(c.statErr));
        QCOMPARE(PanelText(w, "Panel_NumTod"), QString::number(n));
        for (int i = 0; i < 8; ++i) {
            QCOMPARE(ShapeColor(w, QString("Shape_StatusB%1").arg(i)),
                     c.statusColors[i] == 'L' ? Colors::Lime : Colors::Yellow);
            QCOMPARE(ShapeColor(w, QString("Shape_ErrorB%1").arg(i)),
                     c.errorColors[i] == 'L' ? Colors::Lime : Colors::Red);
        }
    }
    Click(w, "Button_ResetNumTod");
    QCOMPARE(PanelText(w, "Panel_NumTod"), QString("0"));
    r.port.arrive(Framed(Tod(0, 0, 0, 0)));
    QCOMPARE(PanelText(w, "Panel_NumTod"), QString("1"));
    QCOMPARE(PanelText(w, "Panel_WN"), QString("0"));
}

void GuiCustomer::lastAckAddressesAndHiddenWindow()
{
    Rig r;
    QWidget* w = r.w.get();
    r.port.arrive(Framed(Message(0xC604, 0x0001, 0xBEEF, 0x0A0B), 0x0042, 0x0017));
    QCOMPARE(PanelText(w, "Panel_MsgId"), QString("C604"));
    QCOMPARE(PanelText(w, "Panel_Var"), QString("0001 BEEF 0A0B"));
    QCOMPARE(Find<QLineEdit>(w, "Edit_Destination")->text(), QString("0042"));
    QCOMPARE(Find<QLineEdit>(w, "Edit_Source")->text(), QString("0017"));
    // An encapsulated time of day is no "Last Ack".
    r.port.arrive(Framed(Tod(1, 0, 0, 0)));
    QCOMPARE(PanelText(w, "Panel_MsgId"), QString("C604"));

    // Received addresses are not the stored ones until "Set"; a box that is no address is refused.
    r.w->protocol().SendCommand(0xC604);
    QCOMPARE(GetU16(r.port.writes.back().data() + 6), uint16_t(0xFD60));
    Type(w, "Edit_Source", "fd6g");
    Type(w, "Edit_Destination", "1f");
    Click(w, "Button_SetSrcDest");
    QVERIFY(r.memo().contains("Source must be a hexadecimal number from 0 to FFFF"));
    QCOMPARE(r.w->protocol().sourceAddress, uint16_t(0xFD60));
    Type(w, "Edit_Source", " fd6 ");
    Type(w, "Edit_Destination", "10000");
    Click(w, "Button_SetSrcDest");
    QVERIFY(r.memo().contains("Destination must be a hexadecimal number from 0 to FFFF"));
    Type(w, "Edit_Destination", "1f");
    Click(w, "Button_SetSrcDest");
    QCOMPARE(r.w->protocol().sourceAddress, uint16_t(0xFD6));
    QCOMPARE(r.w->protocol().destinationAddress, uint16_t(0x1F));

    // Hidden, the window sees nothing of the port.
    r.w->hide();
    QVERIFY(!r.port.tap);
    r.port.arrive(Tod(5, 0, 0, 0));
    r.w->show();
    QCOMPARE(PanelText(w, "Panel_NumTod"), QString("1"));
}

void GuiCustomer::protocolSwitchAndPrepareAndExit()
{
    Rig r;
    QWidget* w = r.w.get();
    r.port.settings.baudRate = 115200;
    struct Case {
        bool zelk, binary, todOnly;
        uint8_t mask;
        uint16_t var1;
        bool zelkAfter;
    } cases[] = {
        {false, true, false, 8, 0x108, false},
        {false, true, true, 8, 0x008, false},
        {true, true, false, 10, 0x10A, true},
        {false, false, false, 2, 0x002, true},   // neither: "ZELK" is checked
    };
    for (const Case& c : cases) {
        Find<QCheckBox>(w, "CheckBox_Zelk")->setChecked(c.zelk);
        auto* binary = Find<QCheckBox>(w, "CheckBox_Vandrel");
        binary->setChecked(!c.binary);
        binary->click();
        QCOMPARE(Find<QWidget>(w, "RadioGroup_TodOutput")->isEnabled(), c.binary);
        Find<QRadioButton>(w, c.todOnly ? "RadioButton_TodOnly" : "RadioButton_TodAll")->setChecked(true);
        Click(w, "Button_SetProtocol");
        QCOMPARE(r.port.zelk.size(), size_t(1));
        const Bytes& bc = r.port.zelk[0];
        QCOMPARE(bc, (Bytes{0xBC, 0xFF, 11, 11, 3, 0, 0, 0, c.mask, c.mask, 0}));
        QVERIFY(r.port.writes.empty());   // the protocol select waits 200 ms
        QVERIFY(!Find<QPushButton>(w, "Button_SetProtocol")->isEnabled());
        r.runSteps();
        QCOMPARE(r.delays, std::vector<int>{200});
        QCOMPARE(r.sent(), std::vector<Bytes>{Message(0xCFFF, c.var1)});
        QCOMPARE(Find<QCheckBox>(w, "CheckBox_Zelk")->isChecked(), c.zelkAfter);
        r.port.zelk.clear();
        r.delays.clear();
    }

    // "Prepare and Exit": ZELK only, the reset for the upgrade, then the end; nothing sleeps.
    Find<QCheckBox>(w, "CheckBox_Vandrel")->setChecked(true);
    Click(w, "Button1");
    QVERIFY(!Find<QCheckBox>(w, "CheckBox_Vandrel")->isChecked());
    QCOMPARE(r.port.zelk.size(), size_t(1));
    QCOMPARE(r.port.zelk[0][8], uint8_t(2));
    r.runSteps();
    QCOMPARE(r.delays, (std::vector<int>{200, 1000, 3000}));
    QCOMPARE(r.sent(), std::vector<Bytes>{Message(0xCFFF, 2)});
    QCOMPARE(r.port.zelk.back(), (Bytes{0x1E, 0x4D}));
    QCOMPARE(r.quits, 1);

    // With the port closed every step says so in the memo.
    r.port.open = false;
    Click(w, "Button_SetProtocol");
    r.runSteps();
    QVERIFY(r.memo().contains("Port configuration (packet BC) not sent: no port is open."));
    QVERIFY(r.memo().contains("Message 0xCFFF not sent: no port is open."));

    // A line wider than the memo wraps: the memo never scrolls sideways.
    auto* memo = Find<QPlainTextEdit>(w, "Memo_SB_Status");
    const QString wide = QString("Message 0xCFFF not sent: no port is open. ").repeated(8);
    QVERIFY(memo->fontMetrics().horizontalAdvance(wide) > memo->viewport()->width());
    memo->appendPlainText(wide);
    QApplication::processEvents();
    QCOMPARE(memo->horizontalScrollBar()->maximum(), 0);
    QVERIFY(memo->document()->lastBlock().layout()->lineCount() > 1);
}

void GuiCustomer::commandsAndPosition()
{
    Rig r;
    QWidget* w = r.w.get();
    r.trigger("Reset1");
    r.trigger("FactoryReset1");
    r.trigger("PPS1");
    Click(w, "Button_QueryPosition");
    Find<QRadioButton>(w, "RadioButton_Ref")->setChecked(true);
    Click(w, "Button3");
    Find<QRadioButton>(w, "RadioButton_ICM")->setChecked(true);
    Click(w, "Button3");
    QCOMPARE(r.sent(), (std::vector<Bytes>{Message(0xC604), Message(0xC606), Message(0xC61A), Message(0xC612),
                                           Message(0xCFFE, 2), Message(0xCFFE, 0)}));
    QVERIFY(!Find<QAction>(w, "RemoteFusing1")->isEnabled());
    QVERIFY(Find<QAction>(w, "RemoteFusing1")->toolTip().contains("not defined"));
    QVERIFY(!Find<QAction>(w, "Test1")->isEnabled());

    Bytes pos(10);
    PutU32(uint32_t(1296000), pos.data());
    PutU32(uint32_t(-1296000), pos.data() + 4);
    PutU16(uint16_t(int16_t(-7)), pos.data() + 8);
    r.port.arrive(Framed(Message(0xC613, 0, 1, 0, pos)));
    QCOMPARE(PanelText(w, "Panel_Lat"), QString("90.00000"));
    QCOMPARE(PanelText(w, "Panel_Lon"), QString("-90.00000"));
    QCOMPARE(PanelText(w, "Panel_Alt"), QString("-7"));
    QVERIFY(Find<QRadioButton>(w, "RadioButton_PosFixed")->isChecked());
    r.port.arrive(Framed(Message(0xC613, 0, 5, 0, pos)));
    QVERIFY(!Find<QRadioButton>(w, "RadioButton_PosFixed")->isChecked());
    QVERIFY(!Find<QRadioButton>(w, "RadioButton_PosInitial")->isChecked());
}

void GuiCustomer::referenceDirectoryAndAutomaticUploads()
{
    namespace fs = std::filesystem;
    Rig r;
    QWidget* w = r.w.get();
    QCOMPARE(PanelText(w, "Panel_RefFileDir"), QString("."));
    QTemporaryDir dir;
    const std::string d = dir.path().toStdString();
    const SimSystemData data = MakeSimSystemData(3, 2300, 86400, 18);
    for (const auto& [name, bytes] : {std::pair{"alm1.dat", ReferenceAlmanacFile(data)},
                                      std::pair{"eph1.dat", ReferenceEphemerisFile(data)},
                                      std::pair{"pos1.dat", ReferencePositionFile(0.8f, 0.1f, 30.0f)}})
        QVERIFY(WriteFileBytes(ReferencePath(d, name), bytes.data(), bytes.size(), nullptr));

    // "Set Directory" writes the shared setting; a cancelled chooser changes nothing.
    r.prompter.directoryAnswer = "";
    Click(w, "Button_Files");
    QCOMPARE(PanelText(w, "Panel_RefFileDir"), QString("."));
    r.prompter.directoryAnswer = d;
    Click(w, "Button_Files");
    QCOMPARE(r.prompter.lastTitle, std::string("Choose File Location"));
    QCOMPARE(r.settings.value("indclk_file_loc"), d);
    QCOMPARE(PanelText(w, "Panel_RefFileDir"), dir.path());

    // The receiver asks for everything: UTC/ionosphere, almanac, ephemeris.
    r.port.arrive(Framed(Message(0xC60B)));
    std::vector<Bytes> m = r.sent();
    QCOMPARE(m.size(), size_t(1 + 3 + 4));
    QCOMPARE(GetU16(m[0].data()), uint16_t(0xC60F));
    QCOMPARE(GetU16(m[1].data()), uint16_t(0xC610));
    QCOMPARE(GetU16(m[7].data()), uint16_t(0xC611));
    QVERIFY(r.memo().contains("Sending UTC and Ion data...Complete.\nSending Almanac...Complete.\n"
                              "Sending Ephemeris...Complete."));

    // Time and position: the boxes decide the length; a box that does not convert stops it.
    r.port.arrive(Framed(Message(0xC60A)));
    m = r.sent();
    QCOMPARE(m.size(), size_t(1));
    QCOMPARE(m[0].size(), size_t(32));
    QCOMPARE(GetU16(m[0].data() + 28), uint16_t(26));   // 2.6 km
    r.port.arrive(Join({Tod(2300u * 604800u + 86399u, 18, 0x69, 0x00), Framed(Message(0xC60E, 0, 4))}));
    Bytes pos(10);
    PutU32(uint32_t(std::lround(45.8 * 14400)), pos.data());
    PutU32(uint32_t(std::lround(5.7 * 14400)), pos.data() + 4);
    PutU16(uint16_t(430), pos.data() + 8);
    r.port.arrive(Framed(Message(0xC613, 0, 1, 0, pos), 0xFD60, 0x0000));
    SaveShot(w, "customer-binary-protocol");
    Find<QCheckBox>(w, "CheckBox_Uncertainties")->setChecked(true);
    r.trigger("Time_Pos");
    QCOMPARE(r.sent().at(0).size(), size_t(26));
    Type(w, "Edit_PosError", "far");
    r.trigger("Time_Pos");
    QVERIFY(r.sent().empty());
    QVERIFY(r.memo().contains("Time and position: Not sent: Pos Error (km) is not a number."));
    Type(w, "Edit_PosError", "0");

    // Disabled automatic uploads: a request only shows in "Last Ack".
    Find<QCheckBox>(w, "CheckBox_DisableAutoUploads")->setChecked(true);
    r.port.arrive(Framed(Message(0xC60C)));
    QVERIFY(r.sent().empty());
    QCOMPARE(PanelText(w, "Panel_MsgId"), QString("C60C"));

    // The setting is read live: another window's change shows at the next show.
    r.settings.setValue("indclk_file_loc", "/nowhere/else");
    r.w->hide();
    r.w->show();
    QCOMPARE(PanelText(w, "Panel_RefFileDir"), QString("/nowhere/else"));
    r.trigger("Almanac1");
    QVERIFY(r.sent().empty());
    QVERIFY(r.memo().endsWith("Could not read almanac file."));
    r.settings.setValue("indclk_file_loc", d);
    QCOMPARE(r.w->DeleteReferenceFiles(), 3);
    QVERIFY(!fs::exists(ReferencePath(d, "alm1.dat")));
    Click(w, "Button_Clear");
    QCOMPARE(r.memo(), QString());
}

void GuiCustomer::informationWindows()
{
    Rig r;
    TForm_HwFwInfo* info = r.w->hwFwInfo();
    // A reply while the window is hidden: hardware and firmware are not shown, vendor is.
    r.port.arrive(Framed(Message(0xC601, 0, 0x0102, 0x0304, {'h', 'w', 0})));
    r.port.arrive(Framed(Message(0xC621, 0, 0x0100, 0x0043, {'o', 'r', 'v'})));
    QCOMPARE(PanelText(info, "Panel_HwVersion"), QString());
    QCOMPARE(PanelText(info, "Panel_FwVersion2"), QString("1.0.0"));

    r.trigger("HardwareInfo1");   // showing it runs the three queries
    QCOMPARE(r.sent(), (std::vector<Bytes>{Message(0xC600), Message(0xC602), Message(0xC620)}));
    QCOMPARE(ShapeColor(info, "Shape_QueryHw"), Colors::White);
    r.port.arrive(Framed(Message(0xC601, 0, 0x0102, 0x0304, {'B', 'o', 'a', 'r', 'd', 0})));
    r.port.arrive(Framed(Message(0xC603, 1, 0x0102, 0x0541, {'B', 'C'})));
    r.port.arrive(Framed(Message(0xC621, 0, 0x0100, 0x0043, {'o', 'r', 'v'})));
    QCOMPARE(PanelText(info, "Panel_HwVersion"), QString("1.2.3.4"));
    QCOMPARE(Find<QPlainTextEdit>(info, "Memo_HwDescription")->toPlainText(), QString("Board"));
    QCOMPARE(ShapeColor(info, "Shape_QueryHw"), Colors::Lime);
    QCOMPARE(PanelText(info, "Panel_FwVersion"), QString("1.2.5"));
    QCOMPARE(Find<QPlainTextEdit>(info, "Memo_FwDescription")->toPlainText(), QString("ABC"));
    QCOMPARE(ShapeColor(info, "Shape_QueryFw"), Colors::Red);
    QCOMPARE(Find<QPlainTextEdit>(info, "Memo_Vendor")->toPlainText(), QString("Corv"));
    SaveShot(info, "customer-hwfwinfo");

    TForm_VandrelStatus* status = r.w->statusWindow();
    r.trigger("StatusInfo1");
    // The whole box is the number: a leading number with more after it is refused.
    for (const char* typed : {"seven", "12ms", "3.9", "7 8", ""}) {
        Type(status, "Edit_SeqNum", typed);
        r.prompter.lastTitle.clear();
        Click(status, "Button_QueryFw");
        QVERIFY2(r.sent().empty(), typed);
        QCOMPARE(r.prompter.lastTitle, std::string("Error"));
    }
    Type(status, "Edit_SeqNum", "12");
    Click(status, "Button_QueryFw");
    QCOMPARE(r.sent(), std::vector<Bytes>{Message(0xC608, 12)});
    Bytes payload = Join({Tod(2300u * 604800u + 61u, 18, 0x68, 0x01), Bytes(10, 0), {' ', '3', ' ', '1', '7', ' '}});
    PutU32(uint32_t(-14400 * 33), payload.data() + 20);
    PutU32(uint32_t(7200), payload.data() + 24);
    PutU16(uint16_t(1500), payload.data() + 28);
    r.port.arrive(Framed(Message(0xC609, 0, 12, 0, payload)));
    QCOMPARE(PanelText(status, "Panel_SeqNum"), QString("12"));
    QCOMPARE(PanelText(status, "Panel_Time"), QString("61"));
    QCOMPARE(PanelText(status, "Panel_StatusByte"), QString("0x68"));
    QCOMPARE(PanelText(status, "Panel_ErrorByte"), QString("0x01"));
    QCOMPARE(PanelText(status, "Panel_Lat"), QString("-33.00000"));
    QCOMPARE(PanelText(status, "Panel_Lon"), QString("0.50000"));
    QCOMPARE(PanelText(status, "Panel_Alt"), QString("1500"));
    QCOMPARE(PanelText(status, "Panel_SvList"), QString("3 17"));
    SaveShot(status, "customer-status");
}

void GuiCustomer::sendRawData()
{
    Rig r;
    r.trigger("SendRawData1");
    TForm_VandrelSendRaw* raw = r.w->sendRaw();
    auto* memo = Find<QPlainTextEdit>(raw, "Memo_RawData");
    memo->setPlainText("10 AA\t0x3\r\nff");
    Type(raw, "Edit_Repeat", "2");
    Click(raw, "Button_Send");
    QCOMPARE(r.port.writes, (std::vector<Bytes>{{0x10, 0xAA, 0x03, 0xFF}, {0x10, 0xAA, 0x03, 0xFF}}));
    r.port.writes.clear();

    const struct {
        const char* text;
        const char* repeat;
        bool encapsulate;
        const char* message;
    } refused[] = {
        {"10 100", "1", false, "Error in data to set"},
        {"10 zz", "1", false, "Error in data to set"},
        {"10 12zz", "1", false, "Error in data to set"},
        {"10", "2x", false, "Repeat must be a whole number"},
        {"", "1", false, "No data to send"},
        {"10", "many", false, "Repeat must be a whole number"},
        {"10", "0", false, "Repeat must be a whole number"},
    };
    for (const auto& c : refused) {
        memo->setPlainText(c.text);
        Type(raw, "Edit_Repeat", c.repeat);
        r.prompter.lastText.clear();
        Click(raw, "Button_Send");
        QVERIFY2(QString::fromStdString(r.prompter.lastText).contains(c.message), c.text);
        QVERIFY(r.port.writes.empty());
    }
    // 5001 bytes are too many; an encapsulated message more than 500.
    QString many;
    for (int i = 0; i < 5001; ++i)
        many += "1 ";
    memo->setPlainText(many);
    Type(raw, "Edit_Repeat", "1");
    Click(raw, "Button_Send");
    QCOMPARE(r.prompter.lastText, std::string("Data is too large."));
    Find<QRadioButton>(raw, "RadioButton_Encapsulate")->setChecked(true);
    memo->setPlainText(many.left(501 * 2));
    Click(raw, "Button_Send");
    QVERIFY(QString::fromStdString(r.prompter.lastText).contains("at most 500 bytes"));
    QVERIFY(r.port.writes.empty());
    memo->setPlainText("C6 04 00 00 00 00 00 00");
    Click(raw, "Button_Send");
    QCOMPARE(r.sent(), std::vector<Bytes>{Message(0xC604)});
    SaveShot(raw, "customer-send-raw");
}

void GuiCustomer::requestAndShowAiding()
{
    Rig r;
    r.trigger("RequestAiding1");
    TForm_RequestAiding* req = r.w->requestAiding();
    Click(req, "Button_Request");
    QCOMPARE(r.sent(), std::vector<Bytes>{Message(0xC61C)});
    QVERIFY(!AlmanacValid(r.w->uploads().tables.almanac[0]));

    const SimSystemData data = MakeSimSystemData(9, 2300, 86400, 18);
    AidingTables t;
    SetIonosphere(t.ionUtc, data.ionosphere);
    SetUtc(t.ionUtc, data.utc);
    for (int i = 0; i < 32; ++i) {
        t.almanac[i] = AlmanacEntryFromRecord(data.almanac[i]);
        t.ephemeris[i] = EphemerisEntryFromRecord(data.ephemeris[i]);
    }
    uint8_t ion[36];
    BuildIonUtcAidingMessage(t.ionUtc, ion);
    r.port.arrive(Framed(Bytes(ion, ion + 36)));
    for (const auto& m : BuildAlmanacAidingMessages(t))
        r.port.arrive(Framed(m));
    for (const auto& m : BuildEphemerisAidingMessages(t))
        r.port.arrive(Framed(m));
    QCOMPARE(PanelText(req, "Panel_Ion"), QString("1"));
    QCOMPARE(PanelText(req, "Panel_Utc"), QString("1"));
    QCOMPARE(PanelText(req, "Panel_Alm"), QString("31"));
    QCOMPARE(PanelText(req, "Panel_Eph"), QString("22"));
    SaveShot(req, "customer-request-aiding");

    Click(req, "Button3");
    TForm_ShowAiding* show = r.w->showAiding();
    QVERIFY(show->isVisible());
    // Each column's satellite box offers PRN 1 to 32, every one a choice away.
    auto* almPrn = Find<QComboBox>(show, "ComboBox_AlmPrn");
    auto* ephPrn = Find<QComboBox>(show, "ComboBox_EphPrn");
    for (QComboBox* box : {almPrn, ephPrn}) {
        QCOMPARE(box->count(), 32);
        QCOMPARE(box->itemText(0), QString("1"));
        QCOMPARE(box->itemText(31), QString("32"));
    }
    almPrn->setCurrentIndex(30);   // PRN 32 has no valid almanac here
    ephPrn->setCurrentIndex(31);
    QCOMPARE(PanelText(show, "Panel_Alm_Sqrt_A"), QString::asprintf("%08X", t.almanac[30].raw[kAlmSqrtA]));
    QCOMPARE(PanelText(show, "Panel_Eph_IODC"), QString::asprintf("%04X", t.ephemeris[31].raw[kEphIodc]));
    almPrn->setCurrentIndex(1);
    ephPrn->setCurrentIndex(1);
    QCOMPARE(PanelText(show, "Panel_Alm_Sqrt_A"), QString::asprintf("%08X", t.almanac[1].raw[kAlmSqrtA]));
    QCOMPARE(PanelText(show, "Panel_Alm_t_oa"), QString::asprintf("%02X", t.almanac[1].raw[kAlmToa]));
    QCOMPARE(PanelText(show, "Panel_Eph_IODC"), QString::asprintf("%04X", t.ephemeris[1].raw[kEphIodc]));
    SaveShot(show, "customer-aiding-values");
    Click(show, "Button4");
    QCOMPARE(PanelText(show, "Panel_Alm_Sqrt_A"), QString("00000000"));
    QCOMPARE(PanelText(show, "Panel_Eph_IODC"), QString::asprintf("%04X", t.ephemeris[1].raw[kEphIodc]));

    // "Save to File" and "Upload" go through the reference directory.
    QTemporaryDir dir;
    r.settings.setValue("indclk_file_loc", dir.path().toStdString());
    Click(req, "Button1");
    QVERIFY(QFile::exists(dir.path() + "/vandrel_eph.dat"));
    Click(req, "Button2");
    const auto m = r.sent();
    QCOMPARE(m.size(), size_t(1 + 3 + 4));
    QCOMPARE(GetU16(m[1].data()), uint16_t(0xC610));
}

void GuiCustomer::mainMenuOpensTheWindowOnTheMainPort()
{
    FakeDeviceApp program;
    QuorlanApp& app = program.app;
    FakeTransport& device = program.device;
    QVERIFY(program.start());
    app.mainForm().findChild<QTimer*>("Timer_ZelkTimer")->stop();

    TForm_VandrelBinary& w = app.binaryProtocolForm();
    QVERIFY(!w.isVisible());
    QVERIFY(!app.link().mainPort().blockTap);
    app.mainForm().runMenuHandler("MenuItem_BinaryProtocolClick");
    QVERIFY(w.isVisible());
    device.feed(Tod(2300u * 604800u, 18, 0x68, 0));
    app.link().Tick();
    QCOMPARE(PanelText(&w, "Panel_NumTod"), QString("1"));
    // A command goes out as the frame itself: no ZELK framing around it.
    device.written.clear();
    w.Reset1Click();
    QCOMPARE(device.written, Framed(Message(0xC604)));
    w.close();
    QVERIFY(!app.link().mainPort().blockTap);
}

QTEST_MAIN(GuiCustomer)
#include "gui_customer.moc"
