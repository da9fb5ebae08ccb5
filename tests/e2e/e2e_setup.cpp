// The receiver setup windows against the simulated receiver over a real
// pseudo-terminal: each window's menu action requests the settings, the
// reports fill the controls with the receiver's values, a changed value is
// set through the window's button, and a second request shows the change in
// the controls and in the receiver's model.
//
// QUORLAN_SETUP_SCREENSHOTS=<dir> also saves each filled window as a PNG.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include <cmath>
#include <functional>
#include <memory>

#include "platform/Prompter.h"
#include "platform/QtSerialTransport.h"
#include "setup/DacVoltage.h"
#include "setup/Disc.h"
#include "setup/Outputs.h"
#include "setup/Packets.h"
#include "setup/Position.h"
#include "setup/RcvrConf.h"
#include "setup/SetupWindows.h"
#include "setup/Survey.h"
#include "sim/SimPtyServer.h"
#include "support/WidgetTesting.h"
#include "support/WindowTests.h"
#include "zelk/ZelkLink.h"

namespace {

QString Text(QWidget* root, const char* edit) { return Find<QLineEdit>(root, edit)->text(); }
void Type(QWidget* root, const char* edit, const QString& text) { Find<QLineEdit>(root, edit)->setText(text); }
bool Checked(QWidget* root, const char* name) { return Find<QAbstractButton>(root, name)->isChecked(); }
void Check(QWidget* root, const char* name, bool on = true) { Find<QAbstractButton>(root, name)->setChecked(on); }
void Click(QWidget* root, const char* button) { QTest::mouseClick(Find<QPushButton>(root, button), Qt::LeftButton); }
int ListIndex(QWidget* root, const char* list) { return Find<QComboBox>(root, list)->currentIndex(); }

// The simulator on a pseudo-terminal, the program's link on a real serial
// transport opened on it, and the setup windows of that link.
class SetupE2E : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        SimOptions options;
        options.speed = 20;   // 20 simulated seconds per real second
        options.seed = 7;
        m_sim = std::make_unique<SimPtyServer>(options);
        std::string error;
        ASSERT_TRUE(m_sim->start(&error)) << error;
        m_link = std::make_unique<ZelkLink>(&m_transport);
        ASSERT_EQ(m_link->OpenMain(1, m_sim->devicePath().toStdString(), PortSettings{}, &error), 0) << error;
        m_windows = std::make_unique<SetupWindows>(*m_link, GetParam());
        m_windows->dacVoltage()->setPrompter(m_prompter);   // a far voltage is agreed to
    }
    void TearDown() override
    {
        m_windows.reset();
        if (m_link)
            m_link->CloseMain();
        m_link.reset();
        m_sim.reset();
    }

    // Lets both ends run, ticking the link every 10 ms, until `done` holds;
    // false after 20 s of real time, which only a starved process needs.
    bool waitFor(const std::function<bool()>& done) { return TickUntil(*m_link, done, 20000); }
    // Waits for `count` more 8F-AC reports than have arrived now.
    bool waitForSupplemental(uint32_t count)
    {
        const uint32_t until = m_link->state().supplementalCount + count;
        return waitFor([&] { return m_link->state().supplementalCount >= until; });
    }

    const SimSettings& sim() { return m_sim->receiver().settings(); }
    const SimStatus& simStatus() { return m_sim->receiver().status(); }
    bool developer() const { return GetParam(); }

    void screenshot(QWidget* w, const char* name)
    {
        const QByteArray dir = qgetenv("QUORLAN_SETUP_SCREENSHOTS");
        if (dir.isEmpty())
            return;
        QDir().mkpath(QString::fromLocal8Bit(dir));
        const QString file =
            QString("%1/%2%3.png").arg(QString::fromLocal8Bit(dir), name, developer() ? "-developer" : "");
        EXPECT_TRUE(w->grab().save(file)) << file.toStdString();
    }

    QtSerialTransport m_transport;
    std::unique_ptr<SimPtyServer> m_sim;
    std::unique_ptr<ZelkLink> m_link;
    ScriptedPrompter m_prompter;
    std::unique_ptr<SetupWindows> m_windows;
};

TEST_P(SetupE2E, ReceiverConfiguration)
{
    QWidget* w = m_windows->rcvrConf();
    // The simulator starts in overdetermined clock mode, stationary, foliage
    // sometimes, 10 degrees, 4.0 AMU, DOP mask 12, switch 5.
    m_windows->showReceiverConfig();
    ASSERT_TRUE(waitFor([&] { return ListIndex(w, "ComboBox_RMode") == 4; }));
    EXPECT_EQ(ListIndex(w, "ComboBox_DCode"), 3);
    EXPECT_EQ(ListIndex(w, "ComboBox_FMode"), 1);
    EXPECT_EQ(Text(w, "Edit_EMask"), "10");
    EXPECT_EQ(Text(w, "Edit_SMask"), "4.0");
    EXPECT_EQ(Text(w, "Edit_PMask"), "12");
    EXPECT_EQ(Text(w, "Edit_PSwitch"), "5");
    screenshot(w, "rcvrconf");

    Find<QComboBox>(w, "ComboBox_RMode")->setCurrentIndex(3);   // Full Position (3D)
    Find<QComboBox>(w, "ComboBox_DCode")->setCurrentIndex(0);   // Land
    Find<QComboBox>(w, "ComboBox_FMode")->setCurrentIndex(2);   // Always
    Type(w, "Edit_EMask", "15");
    Type(w, "Edit_SMask", "3.5");
    Type(w, "Edit_PMask", "10");
    Type(w, "Edit_PSwitch", "6");
    Click(w, "Button_SetRcvr");
    EXPECT_EQ(Find<QLabel>(w, "Label_Status")->text(), "Configuration sent");

    // Blank the controls so that only the next report can fill them again.
    for (const char* list : {"ComboBox_RMode", "ComboBox_DCode", "ComboBox_FMode"})
        Find<QComboBox>(w, list)->setCurrentIndex(-1);
    for (const char* edit : {"Edit_EMask", "Edit_SMask", "Edit_PMask", "Edit_PSwitch"})
        Type(w, edit, "");
    m_windows->showReceiverConfig();
    ASSERT_TRUE(waitFor([&] { return !Text(w, "Edit_PSwitch").isEmpty(); }));
    EXPECT_EQ(ListIndex(w, "ComboBox_RMode"), 3);
    EXPECT_EQ(ListIndex(w, "ComboBox_DCode"), 0);
    EXPECT_EQ(ListIndex(w, "ComboBox_FMode"), 2);
    EXPECT_EQ(Text(w, "Edit_EMask"), "15");
    EXPECT_EQ(Text(w, "Edit_SMask"), "3.5");
    EXPECT_EQ(Text(w, "Edit_PMask"), "10");
    EXPECT_EQ(Text(w, "Edit_PSwitch"), "6");
    const SimReceiverConfig& c = sim().config;
    EXPECT_EQ(c.mode, 4);
    EXPECT_EQ(c.dynamics, 1);
    EXPECT_EQ(c.foliage, 2);
    EXPECT_NEAR(c.elevationMask, 15 * 0.017453292519943334, 1e-6);

    // The single-satellite PRN has no report: the model shows it.
    Type(w, "Edit_SetSV", "12");
    Click(w, "Button_SetSV");
    EXPECT_TRUE(waitFor([&] { return sim().singleSatPrn == 12; }));
    Type(w, "Edit_SetSV", "33");
    Click(w, "Button_SetSV");
    EXPECT_EQ(Find<QLabel>(w, "Label_Status")->text(), "Not sent: Single Sat SV must be from 0 to 32");
    screenshot(w, "rcvrconf-refused");
}

TEST_P(SetupE2E, TimingOutputs)
{
    QWidget* w = m_windows->outputs();
    // Simulator: PPS enabled, rising, no offset; qualifier >=1; UTC date and UTC PPS.
    m_windows->showTimingOutputs();
    ASSERT_TRUE(waitFor([&] {
        return Text(w, "Edit_Offset") == "0.000e+00" && Checked(w, "RadioButton_QualPps1") &&
               Checked(w, "RadioButton_PPSUTC");
    }));
    EXPECT_TRUE(Checked(w, "RadioButton_PPSEnable"));
    EXPECT_TRUE(Checked(w, "RadioButton_PPSRising"));
    EXPECT_FALSE(Checked(w, "CheckBox_EvenSecond"));
    EXPECT_TRUE(Checked(w, "RadioButton_TimeUTC"));
    screenshot(w, "outputs");

    Type(w, "Edit_Offset", "-1.5e-7");
    Check(w, "RadioButton_PPSFalling");
    Check(w, "RadioButton_PPSDisable");
    Click(w, "Button_PPS");
    Check(w, "RadioButton_QualPps3");
    Check(w, "CheckBox_EvenSecond");
    Click(w, "Button_SetQual");
    Check(w, "RadioButton_TimeGPS");
    Click(w, "Button_Timing");
    EXPECT_EQ(Find<QLabel>(w, "Label_Status")->text(), "UTC/GPS timing sent");
    // An offset beyond single precision never reaches the receiver.
    Type(w, "Edit_Offset", "1e39");
    Click(w, "Button_PPS");
    EXPECT_EQ(Find<QLabel>(w, "Label_Status")->text(), "Not sent: PPS Offset (sec) is too large for single precision");
    screenshot(w, "outputs-refused");

    // Back to the window's own defaults, then ask again.
    Type(w, "Edit_Offset", "0");
    for (const char* r : {"RadioButton_PPSRising", "RadioButton_PPSEnable", "RadioButton_QualPpsAlways",
                          "RadioButton_TimeUTC", "RadioButton_PPSGPS"})
        Check(w, r);
    Check(w, "CheckBox_EvenSecond", false);
    m_windows->showTimingOutputs();
    ASSERT_TRUE(waitFor([&] {
        return Text(w, "Edit_Offset") != "0" && Checked(w, "RadioButton_QualPps3") &&
               Checked(w, "RadioButton_PPSUTC");
    }));
    EXPECT_EQ(Text(w, "Edit_Offset"), "-1.500e-07");
    EXPECT_TRUE(Checked(w, "RadioButton_PPSFalling"));
    EXPECT_TRUE(Checked(w, "RadioButton_PPSDisable"));
    EXPECT_TRUE(Checked(w, "CheckBox_EvenSecond"));
    EXPECT_TRUE(Checked(w, "RadioButton_TimeGPS"));
    EXPECT_EQ(sim().pps.enable, 0);
    EXPECT_EQ(sim().pps.edge, 1);
    EXPECT_DOUBLE_EQ(sim().pps.offset, double(float(-1.5e-7)));
    EXPECT_EQ(sim().ppsQualifier, 0x84);
    EXPECT_EQ(sim().timing, 0x02);
}

TEST_P(SetupE2E, SelfSurvey)
{
    QWidget* w = m_windows->survey();
    // Simulator: survey enabled, position saved, 2000 fixes.
    m_windows->showSelfSurvey();
    ASSERT_TRUE(waitFor([&] { return Text(w, "Edit_Survey") == "2000"; }));
    EXPECT_TRUE(Checked(w, "RadioButton_Enable"));
    EXPECT_TRUE(Checked(w, "RadioButton_Save"));
    screenshot(w, "survey");

    Check(w, "RadioButton_Disable");
    Check(w, "RadioButton_NoSave");
    // A length that would wrap to 0 in 32 bits never reaches the receiver.
    Type(w, "Edit_Survey", "4294967296");
    Click(w, "Button1");
    EXPECT_EQ(Find<QLabel>(w, "Label_Status")->text(), "Not sent: Survey Length must be from 0 to 4294967295");
    screenshot(w, "survey-refused");
    Type(w, "Edit_Survey", "3600");
    Click(w, "Button1");
    EXPECT_EQ(Find<QLabel>(w, "Label_Status")->text(), "Self-survey parameters sent");

    Check(w, "RadioButton_Enable");
    Check(w, "RadioButton_Save");
    Type(w, "Edit_Survey", "");
    m_windows->showSelfSurvey();
    ASSERT_TRUE(waitFor([&] { return !Text(w, "Edit_Survey").isEmpty(); }));
    EXPECT_EQ(Text(w, "Edit_Survey"), "3600");
    EXPECT_TRUE(Checked(w, "RadioButton_Disable"));
    EXPECT_TRUE(Checked(w, "RadioButton_NoSave"));
    EXPECT_EQ(sim().surveyEnable, 0);
    EXPECT_EQ(sim().surveySave, 0);
    EXPECT_EQ(sim().surveyLength, 3600u);
}

TEST_P(SetupE2E, AccuratePosition)
{
    // The position window has no report of its own: the receiver's timing
    // report (8F-AC) carries the position it now uses.
    QWidget* w = m_windows->position();
    m_windows->showPosition();
    ASSERT_TRUE(waitForSupplemental(1));
    // An empty window tells the receiver nothing (not 0 N 0 E 0 m).
    Click(w, "Button_Position");
    EXPECT_EQ(Find<QLabel>(w, "Label_Status")->text(), "Not sent: Latitude is empty");
    screenshot(w, "position-refused");
    ASSERT_TRUE(waitForSupplemental(2));
    EXPECT_FALSE(simStatus().positionKnown);
    Type(w, "Edit_LatDec", "45.5");
    Type(w, "Edit_LonDec", "-90.25");
    Type(w, "Edit_Alt", "120");
    screenshot(w, "position");
    Click(w, "Button_Position");
    ASSERT_TRUE(waitFor([&] { return simStatus().positionKnown; }));
    ASSERT_TRUE(waitForSupplemental(2));
    EXPECT_NEAR(m_link->state().supplemental.latitude, 45.5, 1e-9);
    EXPECT_NEAR(m_link->state().supplemental.longitude, -90.25, 1e-9);
    EXPECT_NEAR(m_link->state().supplemental.altitude, 120.0, 1e-9);

    // The same in single precision.
    Check(w, "CheckBox_DblPrec", false);
    Type(w, "Edit_LatDec", "-33.75");
    Click(w, "Button_Position");
    ASSERT_TRUE(waitFor([&] { return std::abs(simStatus().latitude * 57.29577951308232 + 33.75) < 1e-5; }));

    Click(w, "Button_SavePos");
    EXPECT_TRUE(waitFor([&] { return simStatus().savedPosition; }));
    Click(w, "Button_DelPos");
    EXPECT_TRUE(waitFor([&] { return !simStatus().savedPosition; }));
}

TEST_P(SetupE2E, PacketMasksAndOptions)
{
    QWidget* w = m_windows->packets();
    // Simulator: mask 0 = 8F-AB and 8F-AC, mask 1 = 0; options: LLA and UTC
    // time; datum 0.
    m_windows->showPacketMasks();
    ASSERT_TRUE(waitFor([&] {
        return Text(w, "Edit_Datum") == "0" && Checked(w, "CheckBox_Mask0_B2") && Checked(w, "CheckBox_PosB1");
    }));
    EXPECT_TRUE(Checked(w, "CheckBox_Mask0_B0"));
    EXPECT_FALSE(Checked(w, "CheckBox_Mask0_B6"));
    EXPECT_TRUE(Checked(w, "CheckBox_TimB0"));
    EXPECT_FALSE(Checked(w, "CheckBox_PosB0"));
    screenshot(w, "packets");

    Check(w, "CheckBox_Mask0_B6");
    if (developer())
        Check(w, "CheckBox_Mask1_B14");
    Click(w, "Button_Masks");
    Check(w, "CheckBox_PosB2");
    Check(w, "CheckBox_VelB1");
    Check(w, "CheckBox_TimB0", false);
    Check(w, "CheckBox_AuxB3");
    Click(w, "Button_Options");
    Type(w, "Edit_Datum", "12");
    Click(w, "Button_Datum");

    for (QCheckBox* c : w->findChildren<QCheckBox*>())
        c->setChecked(false);
    Type(w, "Edit_Datum", "");
    m_windows->showPacketMasks();
    ASSERT_TRUE(waitFor([&] { return Text(w, "Edit_Datum") == "12"; }));
    EXPECT_TRUE(Checked(w, "CheckBox_Mask0_B0"));
    EXPECT_TRUE(Checked(w, "CheckBox_Mask0_B2"));
    EXPECT_TRUE(Checked(w, "CheckBox_Mask0_B6"));
    EXPECT_EQ(Checked(w, "CheckBox_Mask1_B14"), developer());
    EXPECT_TRUE(Checked(w, "CheckBox_PosB1"));
    EXPECT_TRUE(Checked(w, "CheckBox_PosB2"));
    EXPECT_TRUE(Checked(w, "CheckBox_VelB1"));
    EXPECT_FALSE(Checked(w, "CheckBox_TimB0"));
    EXPECT_TRUE(Checked(w, "CheckBox_AuxB3"));
    EXPECT_EQ(sim().mask0, 0x0045);
    EXPECT_EQ(sim().mask1, developer() ? 0x4000 : 0);
    EXPECT_EQ(sim().io[0], 0x06);
    EXPECT_EQ(sim().io[1], 0x02);
    EXPECT_EQ(sim().io[2], 0x00);
    EXPECT_EQ(sim().io[3], 0x08);
    EXPECT_EQ(sim().datum, 12);
}

TEST_P(SetupE2E, DiscipliningParameters)
{
    QWidget* w = m_windows->disc();
    m_windows->showDisciplining();
    ASSERT_TRUE(waitFor([&] { return Text(w, "Edit_DACMax") != "?"; }));
    EXPECT_EQ(Text(w, "Edit_TimeConst"), "100.0");
    EXPECT_EQ(Text(w, "Edit_Damping"), "1.2");
    EXPECT_EQ(Text(w, "Edit_Gain"), "0.25");
    EXPECT_EQ(Text(w, "Edit_MinVolt"), "0.0");
    EXPECT_EQ(Text(w, "Edit_MaxVolt"), "5.0");
    EXPECT_EQ(Text(w, "Edit_JamThresh"), "300.0");
    EXPECT_EQ(Text(w, "Edit_MaxFreq"), "50.0");
    EXPECT_EQ(Text(w, "Edit_DACInit"), "2.500000");
    EXPECT_EQ(Text(w, "Edit_DACMin"), "0.0");
    EXPECT_EQ(Text(w, "Edit_DACMax"), "5.0");
    EXPECT_EQ(Find<QLineEdit>(w, "Edit_DACMin")->isVisible(), developer());
    screenshot(w, "disc");

    const char* const boxes[] = {"Edit_TimeConst", "Edit_Damping", "Edit_Gain",   "Edit_MinVolt", "Edit_MaxVolt",
                                 "Edit_JamThresh", "Edit_MaxFreq", "Edit_DACInit", "Edit_DACMin",  "Edit_DACMax"};
    const char* const typed[] = {"200", "0.8", "0.3", "0.5", "4.5", "500", "30", "2.125", "0.2", "4.8"};
    for (size_t i = 0; i < std::size(boxes); ++i)
        Type(w, boxes[i], typed[i]);
    for (const char* b : {"Button_Dynamics", "Button_Tuning", "Button_Recovery", "Button_Voltage"})
        Click(w, b);

    for (const char* b : boxes)
        Type(w, b, "?");
    m_windows->showDisciplining();
    ASSERT_TRUE(waitFor([&] { return Text(w, "Edit_DACMax") != "?"; }));
    const char* const shown[] = {"200.0", "0.8", "0.30", "0.5", "4.5", "500.0", "30.0", "2.125000", "", ""};
    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ(Text(w, boxes[i]), shown[i]) << boxes[i];
    // The DAC limits are sent only from developer mode.
    EXPECT_EQ(Text(w, "Edit_DACMin"), developer() ? "0.2" : "0.0");
    EXPECT_EQ(Text(w, "Edit_DACMax"), developer() ? "4.8" : "5.0");
    const SimDiscParams& d = sim().disc;
    EXPECT_FLOAT_EQ(d.timeConstant, 200.0f);
    EXPECT_FLOAT_EQ(d.damping, 0.8f);
    EXPECT_FLOAT_EQ(d.gain, 0.3f);
    EXPECT_FLOAT_EQ(d.jamThreshold, 500.0f);
    EXPECT_FLOAT_EQ(d.initialDac, 2.125f);
    EXPECT_FLOAT_EQ(d.dacMin, developer() ? 0.2f : 0.0f);
}

TEST_P(SetupE2E, ControlVoltage)
{
    // No report is decoded for 8E-A0: the DAC voltage of the timing report
    // (8F-AC) shows what the receiver now drives.
    QWidget* w = m_windows->dacVoltage();
    m_windows->showControlVoltage();
    screenshot(w, "dacvoltage");
    Click(w, "Button_DisableDisc");
    ASSERT_TRUE(waitForSupplemental(1));
    ASSERT_TRUE(waitFor([&] { return m_link->state().supplemental.discMode == 6; }));

    Type(w, "Edit_DAC", "1.5");
    Click(w, "Button_SetVoltage");
    ASSERT_TRUE(waitForSupplemental(2));
    EXPECT_NEAR(m_link->state().supplemental.dacVoltage, 1.5, 0.01);

    // Half of the 20-bit range by hex value: the middle of 0...5 V.
    Find<QRadioButton>(w, "RadioButton_Hex")->click();
    EXPECT_EQ(Find<QLabel>(w, "Label_DAC")->text(), "DAC Value (Hex)");
    Type(w, "Edit_DAC", "80000");
    Click(w, "Button_SetVoltage");
    ASSERT_TRUE(waitForSupplemental(2));
    EXPECT_NEAR(m_link->state().supplemental.dacVoltage, 2.5, 0.01);
    EXPECT_EQ(m_link->state().supplemental.dacValue, 0x80000u);

    Click(w, "Button_EnableDisc");
    ASSERT_TRUE(waitFor([&] { return m_link->state().supplemental.discMode != 6; }));
}

INSTANTIATE_TEST_SUITE_P(Modes, SetupE2E, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "Developer" : "Normal";
                         });

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
