// The "Binary Protocol" window against the simulated receiver over a real
// pseudo-terminal: the protocol switch turns the customer protocol on, the
// receiver's time-of-day frames reach the window, its aiding requests
// start the uploads from the reference files, and what the receiver took
// is what the files hold in the broadcast encodings.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <functional>
#include <memory>

#include "ui/Widgets.h"
#include "customer/HwFwInfo.h"
#include "customer/VandrelBinary.h"
#include "customer/ZelkCustomerPort.h"
#include "indoorclock/ReferenceFiles.h"
#include "platform/Prompter.h"
#include "platform/QtSerialTransport.h"
#include "platform/SettingsStore.h"
#include "sim/SimAidingData.h"
#include "sim/SimCustomer.h"
#include "sim/SimPtyServer.h"
#include "support/SimCustomerLink.h"
#include "support/WidgetTesting.h"
#include "zelk/ZelkLink.h"

namespace {

template <typename T>
T* Find(QWidget* root, const char* name)
{
    return FindWidget<T>(root, name);
}

class CustomerE2E : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_data = MakeSimSystemData(11, 2310, 200000, 18);
        SimOptions options;
        options.speed = 20;
        options.seed = 4;
        options.aidingRequests = "time,all";
        ASSERT_NO_FATAL_FAILURE(m_rig.start(options, m_data));
        m_sim = m_rig.sim.get();
        m_link = m_rig.link.get();
        m_window = m_rig.window.get();
    }
    void TearDown() override { m_rig.stop(); }

    // Both ends run, the link ticking every 10 ms, until `done` holds; false
    // after five seconds of real time.
    bool waitFor(const std::function<bool()>& done) { return TickUntil(*m_link, done, 20000); }
    SimCustomer& simCustomer() { return m_sim->receiver().customer(); }
    QString memo() { return Find<QPlainTextEdit>(m_window, "Memo_SB_Status")->toPlainText(); }
    int todCount() { return Find<TPanel>(m_window, "Panel_NumTod")->text().toInt(); }

    SimCustomerLink m_rig;
    SimSystemData m_data;
    SimPtyServer* m_sim = nullptr;
    ZelkLink* m_link = nullptr;
    TForm_VandrelBinary* m_window = nullptr;
};

TEST_F(CustomerE2E, ReceiverRequestStartsTheUploads)
{
    QWidget* w = m_window;
    // Nothing in the customer protocol before the switch.
    ASSERT_TRUE(waitFor([&] { return m_link->state().supplementalCount >= 2; }));
    EXPECT_EQ(todCount(), 0);

    Find<QCheckBox>(w, "CheckBox_Zelk")->setChecked(true);
    Find<QPushButton>(w, "Button_SetProtocol")->click();
    // Bare and encapsulated time of day: two per second.
    ASSERT_TRUE(waitFor([&] { return todCount() >= 4; })) << memo().toStdString();
    EXPECT_TRUE(simCustomer().customerOut() && simCustomer().zelkOut());
    EXPECT_EQ(Find<TPanel>(w, "Panel_WN")->text().toInt(), m_sim->receiver().status().week);

    // Two seconds after the switch the receiver asks for time/position and for everything.
    ASSERT_TRUE(waitFor([&] {
        const SimCustomerUploads& u = simCustomer().uploads();
        return u.timePosition == 1 && u.ephemerisMessages == 4;
    })) << memo().toStdString();
    const SimCustomerUploads& u = simCustomer().uploads();
    EXPECT_EQ(u.ionUtc, 1);
    EXPECT_EQ(u.almanacMessages, 3);
    EXPECT_EQ(u.almanacRecords, 31);
    EXPECT_EQ(u.ephemerisRecords, 22);
    EXPECT_TRUE(memo().contains("Sending Time and Position...Complete.")) << memo().toStdString();
    EXPECT_TRUE(memo().contains("Sending Ephemeris...Complete."));

    // What the receiver holds is the reference data in the broadcast encodings.
    for (int i = 0; i < 32; ++i) {
        const AlmanacEntry expected = AlmanacEntryFromRecord(m_data.almanac[i]);
        const AlmanacEntry& got = u.tables.almanac[i];
        ASSERT_EQ(AlmanacValid(got), AlmanacValid(expected)) << i;
        for (int f = 0; f < kAlmFieldCount && AlmanacValid(got); ++f)
            EXPECT_EQ(got.raw[f], expected.raw[f]) << "PRN " << i + 1 << " " << AlmanacFields()[f].label;
        const EphemerisEntry e = EphemerisEntryFromRecord(m_data.ephemeris[i]);
        for (int f = 0; f < kEphFieldCount && EphemerisValid(e); ++f)
            EXPECT_EQ(u.tables.ephemeris[i].raw[f], e.raw[f]) << "PRN " << i + 1 << " " << EphemerisFields()[f].label;
    }
    IonUtcRecord ion;
    SetIonosphere(ion, m_data.ionosphere);
    SetUtc(ion, m_data.utc);
    for (int f = 0; f < kIonUtcFieldCount; ++f)
        EXPECT_EQ(u.tables.ionUtc.raw[f], ion.raw[f]) << IonUtcFields()[f].label;
    EXPECT_EQ(u.lastTimePosition.latitude, std::lround(double(0.75f) * 825059.2249883836));
    EXPECT_EQ(u.lastTimePosition.longitude, std::lround(double(-1.25f) * 825059.2249883836));
    EXPECT_EQ(u.lastTimePosition.altitude, 321);
    EXPECT_EQ(u.lastTimePosition.expectedUncertainty, 26);
    // The uploads were acknowledged: the last one shows in "Last Ack".
    EXPECT_EQ(Find<TPanel>(w, "Panel_MsgId")->text(), QString("C611"));

    // Queries are answered: the vendor reply shows even with its window hidden.
    m_window->protocol().SendCommand(vandrel::VendorQuery);
    ASSERT_TRUE(waitFor([&] { return !Find<TPanel>(m_window->hwFwInfo(), "Panel_FwVersion2")->text().isEmpty(); }));

    // Back to ZELK only (once the first switch has sent its protocol
    // select): the customer frames stop, ZELK goes on.
    ASSERT_TRUE(waitFor([&] { return Find<QPushButton>(w, "Button_SetProtocol")->isEnabled(); }));
    Find<QCheckBox>(w, "CheckBox_Vandrel")->setChecked(false);
    Find<QPushButton>(w, "Button_SetProtocol")->click();
    ASSERT_TRUE(waitFor([&] { return !simCustomer().customerOut(); }));
    // What was on the line still comes, nothing after it (a starved process
    // reads many seconds late, so the count is the receiver's own).
    const uint64_t sent = simCustomer().todsSent();
    const uint32_t before = m_link->state().supplementalCount;
    ASSERT_TRUE(waitFor([&] { return m_link->state().supplementalCount >= before + 3 && uint64_t(todCount()) >= sent; }));
    EXPECT_EQ(simCustomer().todsSent(), sent);
    EXPECT_EQ(uint64_t(todCount()), sent);
}

TEST_F(CustomerE2E, BinaryOnlyAndBackThroughTheProtocolSelect)
{
    QWidget* w = m_window;
    // Binary alone, "TOD Only": the receiver stops ZELK and sends the bare frames.
    Find<QCheckBox>(w, "CheckBox_Zelk")->setChecked(false);
    Find<QAbstractButton>(w, "RadioButton_TodOnly")->setChecked(true);
    Find<QPushButton>(w, "Button_SetProtocol")->click();
    ASSERT_TRUE(waitFor([&] { return todCount() >= 3 && !simCustomer().todAll(); }));
    EXPECT_FALSE(simCustomer().zelkIn());
    const uint32_t zelkReports = m_link->state().supplementalCount;
    ASSERT_TRUE(waitFor([&] { return todCount() >= 6; }));
    EXPECT_LE(m_link->state().supplementalCount, zelkReports + 1);
    ASSERT_TRUE(waitFor([&] { return Find<QPushButton>(w, "Button_SetProtocol")->isEnabled(); }));

    // The port configuration for ZELK goes unheard now; the protocol select brings ZELK back.
    Find<QCheckBox>(w, "CheckBox_Zelk")->setChecked(true);
    Find<QCheckBox>(w, "CheckBox_Vandrel")->setChecked(false);
    Find<QPushButton>(w, "Button_SetProtocol")->click();
    ASSERT_TRUE(waitFor([&] { return simCustomer().zelkIn() && !simCustomer().customerOut(); }));
    const uint32_t now = m_link->state().supplementalCount;
    ASSERT_TRUE(waitFor([&] { return m_link->state().supplementalCount >= now + 2; }));
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
