// The receiver setup windows driven through their controls: reports that
// arrive through the dispatcher set the controls, clicks send exact packets.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include <memory>
#include <vector>

#include "setup/DacVoltage.h"
#include "setup/Disc.h"
#include "setup/Outputs.h"
#include "setup/Packets.h"
#include "setup/Position.h"
#include "setup/RcvrConf.h"
#include "setup/SetupWindows.h"
#include "setup/Survey.h"
#include "support/SentPackets.h"
#include "support/WindowTests.h"
#include "zelk/ZelkLink.h"

namespace {
void Click(QWidget* root, const char* button) { QTest::mouseClick(Find<QPushButton>(root, button), Qt::LeftButton); }

void Type(QWidget* root, const char* edit, const QString& text) { Find<QLineEdit>(root, edit)->setText(text); }

QString Text(QWidget* root, const char* edit) { return Find<QLineEdit>(root, edit)->text(); }

bool Checked(QWidget* root, const char* name) { return Find<QAbstractButton>(root, name)->isChecked(); }

Bytes ConfigReport(uint8_t mode, uint8_t dyn, float elev, float sig, float pdop, float psw, uint8_t fol)
{
    Bytes b = Cat({{0xBB, 0x00, mode, 0xFF, dyn, 2}, Single(elev), Single(sig), Single(pdop), Single(psw),
                   {0xFF, fol}});
    b.resize(41, 0xFF);
    return b;
}
} // namespace

class GuiSetup : public QObject {
    Q_OBJECT
private slots:
    void receiverConfigReports();
    void receiverConfigSetWithAndWithoutSelection();
    void receiverConfigSingleSatellite();
    void timingOutputReports();
    void timingOutputClicks();
    void timingOutputStatus();
    void surveyAndPosition();
    void packetMasksOptionsDatum();
    void maskOneBoxesOnlyInDeveloperMode();
    void discReportsAndButtons();
    void discRefusesValuesThatAreNoNumber();
    void discDacLimitsInDeveloperMode();
    void controlVoltage();
    void menuActionsRequestThenShow();
};

void GuiSetup::receiverConfigReports()
{
    struct Case {
        const char* name;
        Bytes report;
        int mode, dyn, fol;   // list positions, -1 none
        const char *eMask, *sMask, *pMask, *pSwitch;
    };
    const std::vector<Case> cases = {
        {"3D, stationary, sometimes; 0.17453292 rad shows 10", ConfigReport(4, 4, 0.17453292f, 3.5f, 12.4f, 5.0f, 1), 3, 3,
         1, "10", "3.5", "12", "5"},
        {"overdetermined clock, automobile, always", ConfigReport(7, 5, 0.0f, 0.0f, 6.0f, 4.0f, 2), 4, 4, 2, "0", "0.0",
         "6", "4"},
        {"codes not in the lists clear the selections", ConfigReport(2, 0, 0.0872665f, 1.0f, 8.0f, 6.0f, 3), -1, -1, -1,
         "5", "1.0", "8", "6"},
        {"a report one byte short changes nothing", [] {
             Bytes b = ConfigReport(0, 1, 1.0f, 9.0f, 9.0f, 9.0f, 0);
             b.resize(23);
             return b;
         }(),
         -1, -1, -1, "5", "1.0", "8", "6"},
    };
    SentPackets bench;
    TForm_RcvrConf form(*bench.link, false);
    for (const Case& c : cases) {
        bench.receive(c.report);
        QCOMPARE(Find<QComboBox>(&form, "ComboBox_RMode")->currentIndex(), c.mode);
        QCOMPARE(Find<QComboBox>(&form, "ComboBox_DCode")->currentIndex(), c.dyn);
        QCOMPARE(Find<QComboBox>(&form, "ComboBox_FMode")->currentIndex(), c.fol);
        QCOMPARE(Text(&form, "Edit_EMask"), QString(c.eMask));
        QCOMPARE(Text(&form, "Edit_SMask"), QString(c.sMask));
        QCOMPARE(Text(&form, "Edit_PMask"), QString(c.pMask));
        QCOMPARE(Text(&form, "Edit_PSwitch"), QString(c.pSwitch));
    }
    QCOMPARE(Find<QLabel>(&form, "Label_Status")->text(),
             QString("Configuration received; code not in the list: Receiver Mode 2, Dynamics Code 0, Foliage Mode 3"));
}

void GuiSetup::receiverConfigSetWithAndWithoutSelection()
{
    SentPackets bench;
    TForm_RcvrConf form(*bench.link, false);
    form.show();
    QLabel* status = Find<QLabel>(&form, "Label_Status");

    // Nothing received and nothing selected: nothing is sent, and the window says why.
    Click(&form, "Button_SetRcvr");
    QVERIFY(bench.sent().empty());
    QCOMPARE(status->text(),
             QString("Not sent: no selection and no received code for Receiver Mode, Dynamics Code, Foliage Mode"));

    // All chosen by the user: the table codes and the typed values go out.
    Find<QComboBox>(&form, "ComboBox_RMode")->setCurrentIndex(4);
    Find<QComboBox>(&form, "ComboBox_DCode")->setCurrentIndex(2);
    Find<QComboBox>(&form, "ComboBox_FMode")->setCurrentIndex(0);
    Type(&form, "Edit_EMask", "10");
    Type(&form, "Edit_SMask", "4.5");
    Type(&form, "Edit_PMask", "abc");   // does not parse: 0
    Type(&form, "Edit_PSwitch", "6x");
    Click(&form, "Button_SetRcvr");
    const float tenDeg = float(double(10.0f) * 0.017453292519943334);
    QCOMPARE(bench.sent(), std::vector<Bytes>{ConfigReport(7, 3, tenDeg, 4.5f, 0.0f, 6.0f, 0)});
    QCOMPARE(status->text(), QString("Configuration sent"));

    // A report with an unlisted mode: the list shows none, the received code is kept.
    bench.receive(ConfigReport(2, 1, 0.0f, 2.0f, 8.0f, 6.0f, 1));
    Click(&form, "Button_SetRcvr");
    QCOMPARE(bench.sent(), std::vector<Bytes>{ConfigReport(2, 1, 0.0f, 2.0f, 8.0f, 6.0f, 1)});
    QCOMPARE(status->text(), QString("Configuration sent; kept received code for Receiver Mode 2"));

    // A box that reads as no finite number stops the whole packet, named in the status line.
    struct Refusal {
        const char* edit;
        const char* text;
        const char* status;
    };
    const std::vector<Refusal> refusals = {
        {"Edit_EMask", "inf", "Not sent: Elevation Mask (degrees) is too large or not a number"},
        {"Edit_SMask", "1e39", "Not sent: Signal Level Mask (AMU) is too large or not a number"},
        {"Edit_PMask", "nan", "Not sent: DOP Mask is too large or not a number"},
        {"Edit_PSwitch", "-INF", "Not sent: DOP Switch is too large or not a number"},
    };
    for (const Refusal& r : refusals) {
        const QString before = Text(&form, r.edit);
        Type(&form, r.edit, r.text);
        Click(&form, "Button_SetRcvr");
        QVERIFY2(bench.sent().empty(), r.text);
        QCOMPARE(status->text(), QString(r.status));
        Type(&form, r.edit, before);
    }

    // A closed port: the status line does not claim a send.
    bench.link->CloseMain();
    Click(&form, "Button_SetRcvr");
    QCOMPARE(status->text(), QString("Not sent: no port is open"));
}

void GuiSetup::receiverConfigSingleSatellite()
{
    const QString refused("Single Sat SV not sent: enter a PRN from 1 to 32, or 0");
    struct Case {
        const char* text;
        std::vector<Bytes> expected;
        QString status;
    };
    const std::vector<Case> cases = {
        {"0", {{0x34, 0x00}}, "Single Sat SV 0 sent"}, {"32", {{0x34, 0x20}}, "Single Sat SV 32 sent"},
        {"7", {{0x34, 0x07}}, "Single Sat SV 7 sent"}, {"33", {}, refused},
        {"-1", {}, refused},                           {"abc", {}, refused},
        {"", {}, refused},                             {"12abc", {{0x34, 0x0C}}, "Single Sat SV 12 sent"},
        // Too large for an int: refused, not wrapped to 0 or 12.
        {"4294967296", {}, refused},                   {"4294967308", {}, refused},
    };
    SentPackets bench;
    TForm_RcvrConf form(*bench.link, false);
    form.show();
    QCOMPARE(Text(&form, "Edit_SetSV"), QString("0"));
    for (const Case& c : cases) {
        Type(&form, "Edit_SetSV", c.text);
        Click(&form, "Button_SetSV");
        QCOMPARE(bench.sent(), c.expected);
        QCOMPARE(Find<QLabel>(&form, "Label_Status")->text(), c.status);
    }
    // A closed port: the status line does not claim a send.
    bench.link->CloseMain();
    Type(&form, "Edit_SetSV", "5");
    Click(&form, "Button_SetSV");
    QCOMPARE(Find<QLabel>(&form, "Label_Status")->text(), QString("Not sent: no port is open"));
}

void GuiSetup::timingOutputReports()
{
    struct Case {
        const char* name;
        Bytes report;
        std::vector<const char*> checked;
        const char* offset;   // null: unchanged
    };
    const std::vector<Case> cases = {
        {"PPS disabled, falling, -150 ns", Cat({{0x8F, 0x4A, 0, 2, 1}, Double(-1.5e-7), {0x43, 0x96, 0, 0}}),
         {"RadioButton_PPSDisable", "RadioButton_PPSFalling"}, "-1.500e-07"},
        {"PPS enabled, rising", Cat({{0x8F, 0x4A, 1, 2, 0}, Double(2.5e-3), {0x43, 0x96, 0, 0}}),
         {"RadioButton_PPSEnable", "RadioButton_PPSRising"}, "2.500e-03"},
        {"short 8F-4A ignored", {0x8F, 0x4A, 0, 2, 1, 0, 0}, {"RadioButton_PPSEnable", "RadioButton_PPSRising"},
         "2.500e-03"},
        {"qualifier 0x83", {0x8F, 0x4E, 0x83}, {"RadioButton_QualPps1", "CheckBox_EvenSecond"}, nullptr},
        {"qualifier 2", {0x8F, 0x4E, 0x02}, {"RadioButton_QualPpsAlways"}, nullptr},
        {"qualifier 0", {0x8F, 0x4E, 0x00}, {"RadioButton_QualPps3"}, nullptr},
        {"qualifier 5", {0x8F, 0x4E, 0x05}, {"RadioButton_QualPps3"}, nullptr},
        {"timing 3", {0x8F, 0xA2, 0x03}, {"RadioButton_TimeUTC", "RadioButton_PPSUTC"}, nullptr},
        {"timing 2", {0x8F, 0xA2, 0x02}, {"RadioButton_TimeGPS", "RadioButton_PPSUTC"}, nullptr},
        {"timing 0", {0x8F, 0xA2, 0x00}, {"RadioButton_TimeGPS", "RadioButton_PPSGPS"}, nullptr},
        {"short 8F-A2 ignored", {0x8F, 0xA2}, {"RadioButton_TimeGPS", "RadioButton_PPSGPS"}, nullptr},
    };
    SentPackets bench;
    TForm_Outputs form(*bench.link, false);
    for (const Case& c : cases) {
        bench.receive(c.report);
        for (const char* name : c.checked)
            QVERIFY2(Checked(&form, name), c.name);
        if (c.offset)
            QCOMPARE(Text(&form, "Edit_Offset"), QString(c.offset));
    }
    QVERIFY(!Checked(&form, "CheckBox_EvenSecond"));   // 0x05 cleared it
}

void GuiSetup::timingOutputClicks()
{
    SentPackets bench;
    TForm_Outputs form(*bench.link, false);
    form.show();
    const Bytes tail{0x43, 0x96, 0x00, 0x00};

    Type(&form, "Edit_Offset", "");
    Click(&form, "Button_PPS");   // defaults: enabled, rising; empty box = 0.0
    QCOMPARE(bench.sent(), std::vector<Bytes>{Cat({{0x8E, 0x4A, 1, 2, 0}, Double(0.0), tail})});

    Find<QRadioButton>(&form, "RadioButton_PPSFalling")->setChecked(true);
    Find<QRadioButton>(&form, "RadioButton_PPSDisable")->setChecked(true);
    Type(&form, "Edit_Offset", "-1.5e-7");
    Click(&form, "Button_PPS");
    QCOMPARE(bench.sent(), std::vector<Bytes>{Cat({{0x8E, 0x4A, 0, 2, 1}, Double(double(float(-1.5e-7))), tail})});

    Click(&form, "Button_SetQual");
    Find<QRadioButton>(&form, "RadioButton_QualPps3")->setChecked(true);
    Find<QCheckBox>(&form, "CheckBox_EvenSecond")->setChecked(true);
    Click(&form, "Button_SetQual");
    Find<QRadioButton>(&form, "RadioButton_QualPps1")->setChecked(true);
    Click(&form, "Button_SetQual");
    QCOMPARE(bench.sent(), (std::vector<Bytes>{{0x8E, 0x4E, 0x02}, {0x8E, 0x4E, 0x84}, {0x8E, 0x4E, 0x83}}));

    Click(&form, "Button_Timing");
    Find<QRadioButton>(&form, "RadioButton_TimeUTC")->setChecked(true);
    Click(&form, "Button_Timing");
    Find<QRadioButton>(&form, "RadioButton_PPSUTC")->setChecked(true);
    Find<QRadioButton>(&form, "RadioButton_TimeGPS")->setChecked(true);
    Click(&form, "Button_Timing");
    QCOMPARE(bench.sent(), (std::vector<Bytes>{{0x8E, 0xA2, 0}, {0x8E, 0xA2, 1}, {0x8E, 0xA2, 2}}));
}

void GuiSetup::timingOutputStatus()
{
    SentPackets bench;
    TForm_Outputs form(*bench.link, false);
    form.show();
    QLabel* status = Find<QLabel>(&form, "Label_Status");
    QCOMPARE(status->text(), QString());

    const Bytes tail{0x43, 0x96, 0x00, 0x00};
    struct Case {
        const char* offset;
        std::vector<Bytes> expected;
        const char* status;
    };
    const QString noNumber("Not sent: PPS Offset (sec) is too large or not a number");
    const std::vector<Case> cases = {
        {"2.5e-3xyz", {Cat({{0x8E, 0x4A, 1, 2, 0}, Double(double(2.5e-3f)), tail})}, "PPS output sent"},
        {"abc", {Cat({{0x8E, 0x4A, 1, 2, 0}, Double(0.0), tail})}, "PPS output sent"},
        {"inf", {}, nullptr},
        {"-nan", {}, nullptr},
        // Finite as a double, but beyond single precision.
        {"1e39", {}, nullptr},
        {"-3.4e38", {Cat({{0x8E, 0x4A, 1, 2, 0}, Double(double(-3.4e38f)), tail})}, "PPS output sent"},
    };
    for (const Case& c : cases) {
        Type(&form, "Edit_Offset", c.offset);
        Click(&form, "Button_PPS");
        QCOMPARE(bench.sent(), c.expected);
        QCOMPARE(status->text(), c.status ? QString(c.status) : noNumber);
    }

    Click(&form, "Button_SetQual");
    QCOMPARE(status->text(), QString("PPS qualifier sent"));
    Click(&form, "Button_Timing");
    QCOMPARE(status->text(), QString("UTC/GPS timing sent"));
    QCOMPARE(bench.sent(), (std::vector<Bytes>{{0x8E, 0x4E, 0x02}, {0x8E, 0xA2, 0}}));

    // A closed port: no button claims a send.
    bench.link->CloseMain();
    Type(&form, "Edit_Offset", "0");
    for (const char* button : {"Button_PPS", "Button_SetQual", "Button_Timing"}) {
        status->clear();
        Click(&form, button);
        QCOMPARE(status->text(), QString("Not sent: no port is open"));
    }
}

void GuiSetup::surveyAndPosition()
{
    SentPackets bench;
    TForm_Survey survey(*bench.link, false);
    survey.show();
    bench.receive({0x8F, 0xA9, 0, 1, 0x00, 0x00, 0x0F, 0xA0, 0, 0, 0, 0});
    QVERIFY(Checked(&survey, "RadioButton_Disable"));
    QVERIFY(Checked(&survey, "RadioButton_Save"));
    QCOMPARE(Text(&survey, "Edit_Survey"), QString("4000"));
    bench.receive({0x8F, 0xA9, 1, 0, 0xFF, 0xFF, 0xFF, 0xFF});
    QVERIFY(Checked(&survey, "RadioButton_Enable"));
    QVERIFY(Checked(&survey, "RadioButton_NoSave"));
    QCOMPARE(Text(&survey, "Edit_Survey"), QString("4294967295"));
    bench.receive({0x8F, 0xA9, 0, 1, 0x00});   // short: ignored
    QVERIFY(Checked(&survey, "RadioButton_Enable"));

    Click(&survey, "Button1");
    Type(&survey, "Edit_Survey", "lots");
    Find<QRadioButton>(&survey, "RadioButton_Save")->setChecked(true);
    Click(&survey, "Button1");
    QCOMPARE(bench.sent(), (std::vector<Bytes>{{0x8E, 0xA9, 1, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0},
                                               {0x8E, 0xA9, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0}}));

    TForm_Position position(*bench.link, false);
    position.show();
    QVERIFY(QTest::qWaitForWindowActive(&position));
    QVERIFY(Find<QLineEdit>(&position, "Edit_LatDec")->hasFocus());
    // Each time the window becomes active again the latitude box has the focus.
    Find<QLineEdit>(&position, "Edit_Alt")->setFocus();
    QWidget other;
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    position.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&position));
    QVERIFY(Find<QLineEdit>(&position, "Edit_LatDec")->hasFocus());
    QVERIFY(Find<QCheckBox>(&position, "CheckBox_DblPrec")->isChecked());
    Type(&position, "Edit_LatDec", "45");
    Type(&position, "Edit_LonDec", "-90");
    Type(&position, "Edit_Alt", "100");
    Click(&position, "Button_Position");
    Find<QCheckBox>(&position, "CheckBox_DblPrec")->setChecked(false);
    Click(&position, "Button_Position");
    Click(&position, "Button_SavePos");
    Click(&position, "Button_DelPos");
    const std::vector<Bytes> sent = bench.sent();
    QCOMPARE(sent.size(), size_t(4));
    QCOMPARE(sent[0], Cat({{0x32}, Double(0.7853981633974483), Double(-1.5707963267948966), Double(100.0)}));
    QCOMPARE(sent[1], Cat({{0x32}, Single(0.7853981633974483f), Single(-1.5707963267948966f), Single(100.0f)}));
    QCOMPARE(sent[2], (Bytes{0x8E, 0xA6, 1}));
    QCOMPARE(sent[3], (Bytes{0x8E, 0xA6, 2}));

    // A box that is no finite number in the form chosen stops the send and is named.
    QLabel* status = Find<QLabel>(&position, "Label_Status");
    struct Refusal {
        const char* edit;
        const char* text;
        bool doublePrecision;
        const char* status;   // nullptr: sent
    };
    const std::vector<Refusal> refusals = {
        {"Edit_LatDec", "inf", true, "Not sent: Latitude is not a finite number"},
        {"Edit_LonDec", "-nan", true, "Not sent: Longitude is not a finite number"},
        {"Edit_Alt", "1e39", false, "Not sent: Altitude is not a finite number"},
        {"Edit_Alt", "1e39", true, nullptr},
    };
    for (const Refusal& r : refusals) {
        Type(&position, "Edit_LatDec", "45");
        Type(&position, "Edit_LonDec", "-90");
        Type(&position, "Edit_Alt", "100");
        Type(&position, r.edit, r.text);
        Find<QCheckBox>(&position, "CheckBox_DblPrec")->setChecked(r.doublePrecision);
        Click(&position, "Button_Position");
        QCOMPARE(status->text(), r.status ? QString(r.status) : QString());
        QCOMPARE(bench.sent().size(), size_t(r.status ? 0 : 1));
    }
}

void GuiSetup::packetMasksOptionsDatum()
{
    SentPackets bench;
    TForm_Packets form(*bench.link, false);
    form.show();

    bench.receive({0x8F, 0xA5, 0x00, 0x45, 0xC0, 0x00});
    for (const char* name : {"CheckBox_Mask0_B0", "CheckBox_Mask0_B2", "CheckBox_Mask0_B6", "CheckBox_Mask1_B14",
                             "CheckBox_Mask1_B15"})
        QVERIFY2(Checked(&form, name), name);
    // Hidden mask-1 boxes keep what the receiver reported; unused bits go out as 0.
    Find<QCheckBox>(&form, "CheckBox_Mask0_B2")->setChecked(false);
    Click(&form, "Button_Masks");
    QCOMPARE(bench.sent(), (std::vector<Bytes>{{0x8E, 0xA5, 0x00, 0x41, 0xC0, 0x00}}));
    bench.receive({0x8F, 0xA5, 0x00, 0x00, 0x00});   // short: ignored
    QVERIFY(Checked(&form, "CheckBox_Mask0_B0"));

    // Every option bit that has a box, and only those, on the way back.
    bench.receive({0x55, 0xFF, 0xFF, 0xFF, 0xFF});
    Click(&form, "Button_Options");
    bench.receive({0x55, 0x12, 0x02, 0x00, 0x08});
    QVERIFY(Checked(&form, "CheckBox_PosB1") && Checked(&form, "CheckBox_PosB4") && Checked(&form, "CheckBox_VelB1") &&
            Checked(&form, "CheckBox_AuxB3"));
    QVERIFY(!Checked(&form, "CheckBox_PosB0") && !Checked(&form, "CheckBox_TimB0") && !Checked(&form, "CheckBox_AuxB0"));
    Click(&form, "Button_Options");
    QCOMPARE(bench.sent(), (std::vector<Bytes>{{0x35, 0x17, 0x03, 0x01, 0x09}, {0x35, 0x12, 0x02, 0x00, 0x08}}));

    bench.receive({0x8F, 0x15, 0xFF, 0xFF, 0, 0, 0, 0});
    QCOMPARE(Text(&form, "Edit_Datum"), QString("65535"));
    Click(&form, "Button_Datum");
    for (const char* tooLarge : {"70000", "4294967308"}) {
        Type(&form, "Edit_Datum", tooLarge);
        Click(&form, "Button_Datum");
        QCOMPARE(Find<QLabel>(&form, "Label_DatumStatus")->text(), QString("Not sent: the index does not fit in 16 bits"));
    }
    Type(&form, "Edit_Datum", "12");
    Click(&form, "Button_Datum");
    QCOMPARE(Find<QLabel>(&form, "Label_DatumStatus")->text(), QString());
    QCOMPARE(bench.sent(), (std::vector<Bytes>{{0x8E, 0x15, 0xFF, 0xFF}, {0x8E, 0x15, 0x00, 0x0C}}));
}

void GuiSetup::maskOneBoxesOnlyInDeveloperMode()
{
    for (bool developer : {false, true}) {
        SentPackets bench;
        TForm_Packets form(*bench.link, developer);
        form.show();
        QCOMPARE(Find<QCheckBox>(&form, "CheckBox_Mask1_B14")->isVisible(), developer);
        QCOMPARE(Find<QCheckBox>(&form, "CheckBox_Mask1_B15")->isVisible(), developer);
        QVERIFY(Find<QCheckBox>(&form, "CheckBox_Mask0_B6")->isVisible());
        Click(&form, "Button_Masks");
        QCOMPARE(bench.sent(), (std::vector<Bytes>{{0x8E, 0xA5, 0, 0, 0, 0}}));
    }
}

void GuiSetup::discReportsAndButtons()
{
    SentPackets bench;
    TForm_Disc form(*bench.link, false);
    form.show();
    for (const char* name : {"Edit_TimeConst", "Edit_Damping", "Edit_Gain", "Edit_MinVolt", "Edit_MaxVolt",
                             "Edit_JamThresh", "Edit_MaxFreq", "Edit_DACInit", "Edit_DACMin", "Edit_DACMax"})
        QCOMPARE(Text(&form, name), QString("?"));

    struct Case {
        Bytes report;
        std::vector<std::pair<const char*, const char*>> texts;
    };
    const std::vector<Case> cases = {
        {Cat({{0x8F, 0xA8, 0}, Single(100.04f), Single(1.25f)}), {{"Edit_TimeConst", "100.0"}, {"Edit_Damping", "1.2"}}},
        {Cat({{0x8F, 0xA8, 1}, Single(0.347f), Single(0.5f), Single(4.46f)}),
         {{"Edit_Gain", "0.35"}, {"Edit_MinVolt", "0.5"}, {"Edit_MaxVolt", "4.5"}}},
        {Cat({{0x8F, 0xA8, 2}, Single(300.0f), Single(50.0f)}), {{"Edit_JamThresh", "300.0"}, {"Edit_MaxFreq", "50.0"}}},
        {Cat({{0x8F, 0xA8, 3}, Single(2.5f)}), {{"Edit_DACInit", "2.500000"}}},
        {Cat({{0x8F, 0xA8, 4}, Single(0.0f), Single(5.0f)}), {{"Edit_DACMin", "0.0"}, {"Edit_DACMax", "5.0"}}},
        // Unknown format and a short report change nothing.
        {Cat({{0x8F, 0xA8, 7}, Single(9.f), Single(9.f), Single(9.f)}), {{"Edit_TimeConst", "100.0"}}},
        {Cat({{0x8F, 0xA8, 1}, Single(9.f), Single(9.f)}), {{"Edit_Gain", "0.35"}, {"Edit_MaxVolt", "4.5"}}},
    };
    for (const Case& c : cases) {
        bench.receive(c.report);
        for (const auto& [name, text] : c.texts)
            QCOMPARE(Text(&form, name), QString(text));
    }

    Type(&form, "Edit_Damping", "?");   // does not parse: 0
    Click(&form, "Button_Dynamics");
    Click(&form, "Button_Tuning");
    Click(&form, "Button_Recovery");
    Click(&form, "Button_Voltage");   // format 3 only outside developer mode
    QCOMPARE(bench.sent(), (std::vector<Bytes>{
                               Cat({{0x8E, 0xA8, 0}, Single(100.0f), Single(0.0f)}),
                               Cat({{0x8E, 0xA8, 1}, Single(0.35f), Single(0.5f), Single(4.5f)}),
                               Cat({{0x8E, 0xA8, 2}, Single(300.0f), Single(50.0f)}),
                               Cat({{0x8E, 0xA8, 3}, Single(2.5f)}),
                           }));
}

void GuiSetup::discRefusesValuesThatAreNoNumber()
{
    for (bool developer : {false, true}) {
        SentPackets bench;
        TForm_Disc form(*bench.link, developer);
        form.show();
        QLabel* status = Find<QLabel>(&form, "Label_Status");
        for (const char* name : {"Edit_TimeConst", "Edit_Damping", "Edit_Gain", "Edit_MinVolt", "Edit_MaxVolt",
                                 "Edit_JamThresh", "Edit_MaxFreq", "Edit_DACInit", "Edit_DACMin", "Edit_DACMax"})
            Type(&form, name, "1");
        struct Case {
            const char* edit;
            const char* text;
            const char* button;
            const char* status;
        };
        const std::vector<Case> cases = {
            {"Edit_Damping", "inf", "Button_Dynamics", "Not sent: Damping is not a finite number"},
            {"Edit_Gain", "nan", "Button_Tuning", "Not sent: Ko (Hz/V) is not a finite number"},
            {"Edit_MaxFreq", "1e39", "Button_Recovery", "Not sent: Max Freq Offset (ppb) is not a finite number"},
            {"Edit_DACInit", "-INF", "Button_Voltage", "Not sent: DAC Voltage (V) is not a finite number"},
        };
        for (const Case& c : cases) {
            Type(&form, c.edit, c.text);
            Click(&form, c.button);
            QCOMPARE(status->text(), QString(c.status));
            QVERIFY2(bench.sent().empty(), c.edit);
            Type(&form, c.edit, "1");
        }
        // A bad DAC limit stops the initial voltage too, in developer mode;
        // outside it the limits are not read.
        Type(&form, "Edit_DACMax", "inf");
        Click(&form, "Button_Voltage");
        QCOMPARE(status->text(), developer ? QString("Not sent: DAC Max (V) is not a finite number") : QString());
        QCOMPARE(bench.sent().size(), size_t(developer ? 0 : 1));
    }
}

void GuiSetup::discDacLimitsInDeveloperMode()
{
    for (bool developer : {false, true}) {
        SentPackets bench;
        TForm_Disc form(*bench.link, developer);
        QVERIFY(!Find<QLineEdit>(&form, "Edit_DACMin")->isVisibleTo(&form));
        form.show();
        QCOMPARE(Find<QLineEdit>(&form, "Edit_DACMin")->isVisible(), developer);
        QCOMPARE(Find<QLineEdit>(&form, "Edit_DACMax")->isVisible(), developer);
        Type(&form, "Edit_DACInit", "1.25");
        Type(&form, "Edit_DACMin", "0.5");
        Type(&form, "Edit_DACMax", "4");
        Click(&form, "Button_Voltage");
        std::vector<Bytes> expected{Cat({{0x8E, 0xA8, 3}, Single(1.25f)})};
        if (developer)
            expected.push_back(Cat({{0x8E, 0xA8, 4}, Single(0.5f), Single(4.0f)}));
        QCOMPARE(bench.sent(), expected);
    }
}

void GuiSetup::controlVoltage()
{
    SentPackets bench;
    TForm_DacVoltage form(*bench.link, false);
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QLineEdit* edit = Find<QLineEdit>(&form, "Edit_DAC");
    QLabel* label = Find<QLabel>(&form, "Label_DAC");
    QCOMPARE(edit->text(), QString("0"));
    QVERIFY(edit->hasFocus());
    QCOMPARE(edit->selectedText(), QString("0"));
    QCOMPARE(label->text(), QString("Voltage (Volts)"));

    struct Case {
        const char* radio;
        const char* label;
        const char* text;
        Bytes expected;
    };
    const std::vector<Case> cases = {
        {"RadioButton_Volts", "Voltage (Volts)", "1.5", {0x8E, 0xA0, 0, 0x3F, 0xC0, 0, 0}},
        {"RadioButton_Hex", "DAC Value (Hex)", "FFFFF", {0x8E, 0xA0, 1, 0x00, 0x0F, 0xFF, 0xFF}},
        {"RadioButton_Hex", "DAC Value (Hex)", "zz", {0x8E, 0xA0, 1, 0, 0, 0, 0}},
        {"RadioButton_Dec", "DAC Value (Decimal)", "1048575", {0x8E, 0xA0, 1, 0x00, 0x0F, 0xFF, 0xFF}},
        {"RadioButton_Volts", "Voltage (Volts)", "", {0x8E, 0xA0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        QTest::mouseClick(Find<QRadioButton>(&form, c.radio), Qt::LeftButton);
        QCOMPARE(label->text(), QString(c.label));
        edit->setText(c.text);
        Click(&form, "Button_SetVoltage");
        QCOMPARE(bench.sent(), std::vector<Bytes>{c.expected});
    }

    // Enter in the box (main or keypad key): sent, key swallowed, text
    // selected so that the next value types over it.
    QSignalSpy returned(edit, &QLineEdit::returnPressed);
    edit->setFocus();
    edit->setText("2");
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(bench.sent(), (std::vector<Bytes>{{0x8E, 0xA0, 0, 0x40, 0x00, 0, 0}}));
    QCOMPARE(edit->selectedText(), QString("2"));
    QTest::keyClicks(edit, "-0.5");
    QCOMPARE(edit->text(), QString("-0.5"));
    QTest::keyClick(edit, Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(bench.sent(), (std::vector<Bytes>{{0x8E, 0xA0, 0, 0xBF, 0x00, 0, 0}}));
    QCOMPARE(edit->selectedText(), QString("-0.5"));
    QCOMPARE(returned.count(), 0);

    // A voltage that is no finite number is not sent; a raw value has no such limit.
    QLabel* status = Find<QLabel>(&form, "Label_Status");
    edit->setText("inf");
    Click(&form, "Button_SetVoltage");
    QCOMPARE(status->text(), QString("Not sent: the voltage is not a finite number"));
    QVERIFY(bench.sent().empty());
    QTest::mouseClick(Find<QRadioButton>(&form, "RadioButton_Hex"), Qt::LeftButton);
    Click(&form, "Button_SetVoltage");
    QCOMPARE(status->text(), QString());
    QCOMPARE(bench.sent(), (std::vector<Bytes>{{0x8E, 0xA0, 1, 0, 0, 0, 0}}));

    Click(&form, "Button_DisableDisc");
    Click(&form, "Button_EnableDisc");
    QCOMPARE(bench.sent(), (std::vector<Bytes>{{0x8E, 0xA3, 4}, {0x8E, 0xA3, 5}}));
}

void GuiSetup::menuActionsRequestThenShow()
{
    SentPackets bench;
    SetupWindows windows(*bench.link, false);
    struct Case {
        void (SetupWindows::*action)();
        QWidget* window;
        std::vector<Bytes> requests;
    };
    const std::vector<Case> cases = {
        {&SetupWindows::showReceiverConfig, windows.rcvrConf(), {{0xBB, 0x00}}},
        {&SetupWindows::showTimingOutputs, windows.outputs(), {{0x8E, 0x4A}, {0x8E, 0x4E}, {0x8E, 0xA2}}},
        {&SetupWindows::showSelfSurvey, windows.survey(), {{0x8E, 0xA9}}},
        {&SetupWindows::showPosition, windows.position(), {}},
        {&SetupWindows::showPacketMasks, windows.packets(), {{0x8E, 0xA5}, {0x35}, {0x8E, 0x15}}},
        {&SetupWindows::showDisciplining, windows.disc(),
         {{0x8E, 0xA8, 0}, {0x8E, 0xA8, 1}, {0x8E, 0xA8, 2}, {0x8E, 0xA8, 3}, {0x8E, 0xA8, 4}}},
        {&SetupWindows::showControlVoltage, windows.dacVoltage(), {}},
    };
    for (const Case& c : cases) {
        QVERIFY(!c.window->isVisible());
        (windows.*c.action)();
        QCOMPARE(bench.sent(), c.requests);
        QVERIFY(c.window->isVisible());
    }
}

QTEST_MAIN(GuiSetup)
#include "gui_setup.moc"
