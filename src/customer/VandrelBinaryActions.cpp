// The "Binary Protocol" window's handlers: what its buttons and menu items
// send, what a received message shows, and the uploads the receiver asks for.
#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include "ui/Widgets.h"
#include "customer/CustomerPort.h"
#include "customer/HwFwInfo.h"
#include "customer/RequestAiding.h"
#include "customer/ShowAiding.h"
#include "customer/VandrelBinary.h"
#include "customer/VandrelSendRaw.h"
#include "customer/VandrelStatus.h"
#include "indoorclock/ReferenceFiles.h"
#include "platform/Prompter.h"
#include "platform/SettingsStore.h"
#include "platform/Text.h"
#include "zelk/Commands.h"

namespace {
std::string S(const QLineEdit* e) { return e->text().toStdString(); }

constexpr int kProtocolSelectDelayMs = 200;   // after the port configuration
constexpr int kResetDelayMs = 1000;           // "Prepare and Exit": protocol select to reset
constexpr int kExitDelayMs = 3000;            // reset to the end of the program
constexpr uint8_t kFirmwareUpgradeReset = 0x4D;

// Status bits 3, 5 and 6 are good when set; every other status bit is good
// when clear. Error bits are good when clear.
constexpr uint8_t kStatusGoodWhenSet = 0x68;

bool ParseAddress(const QLineEdit* e, uint16_t& out)
{
    uint32_t v = 0;
    if (!ScanHexStrict(S(e), v) || v > 0xFFFF)
        return false;
    out = uint16_t(v);
    return true;
}
} // namespace

std::string TForm_VandrelBinary::ReferenceDirectory() const
{
    return ReferenceDirectoryOrDefault(m_settings.value(kReferenceDirectoryKey));
}

int TForm_VandrelBinary::DeleteReferenceFiles() { return RemoveReferenceFiles(ReferenceDirectory()); }

void TForm_VandrelBinary::showDirectory() { m_refDir->setText(Q(ReferenceDirectory())); }

void TForm_VandrelBinary::showEvent(QShowEvent* e)
{
    SetupDialog::showEvent(e);
    showDirectory();
    m_protocol.setListening(true);
}

void TForm_VandrelBinary::hideEvent(QHideEvent* e)
{
    m_protocol.setListening(false);
    SetupDialog::hideEvent(e);
}

// ------------------------------------------------------------------ memo

void TForm_VandrelBinary::line(const std::string& text) { m_memo->appendPlainText(Q(text)); }

void TForm_VandrelBinary::append(const std::string& text) { AppendToMemo(m_memo, Q(text)); }

void TForm_VandrelBinary::Button_ClearClick() { m_memo->clear(); }

// ------------------------------------------------------------------ received

void TForm_VandrelBinary::ShowTod(const TodReport& t, uint32_t count)
{
    m_wn->setText(Q(Fmt("%d", int(t.week))));
    m_tow->setText(Q(Fmt("%d", int(t.timeOfWeek))));
    m_utc->setText(Q(Fmt("%u", unsigned(t.utcOffset))));
    m_statErr->setText(Q(Fmt("0x%02X / 0x%02X", t.status, t.error)));
    for (int i = 0; i < 8; ++i) {
        const bool set = (t.status >> i) & 1;
        const bool good = set == bool((kStatusGoodWhenSet >> i) & 1);
        m_statusBits[i]->setBrushColor(good ? Colors::Lime : Colors::Yellow);
        m_errorBits[i]->setBrushColor((t.error >> i) & 1 ? Colors::Red : Colors::Lime);
    }
    m_numTod->setText(Q(Fmt("%u", unsigned(count))));
}

void TForm_VandrelBinary::Button_ResetNumTodClick()
{
    m_protocol.ResetTodCount();
    m_numTod->setText("0");
}

void TForm_VandrelBinary::vandrelAck(const VandrelHeader& h)
{
    m_msgId->setText(Q(Fmt("%X", h.id)));
    m_var->setText(Q(Fmt("%04X %04X %04X", h.var1, h.var2, h.var3)));
    m_destination->setText(Q(Fmt("%04X", h.destination)));
    m_source->setText(Q(Fmt("%04X", h.source)));
}

void TForm_VandrelBinary::ShowPosition(const VandrelPositionReply& r)
{
    // A flag other than 0 or 1 leaves neither item selected.
    if (QAbstractButton* b = m_posFlag->button(r.fixedFlag)) {
        b->setChecked(true);
    } else {
        m_posFlag->setExclusive(false);
        m_posInitial->setChecked(false);
        m_posFixed->setChecked(false);
        m_posFlag->setExclusive(true);
    }
    m_lat->setText(Q(Fmt("%.5f", r.latitude / kVandrelAngleUnitsPerDegree)));
    m_lon->setText(Q(Fmt("%.5f", r.longitude / kVandrelAngleUnitsPerDegree)));
    m_alt->setText(Q(Fmt("%d", int(r.altitude))));
}

void TForm_VandrelBinary::vandrelMessage(VandrelRoute route, const VandrelHeader& h)
{
    switch (route) {
    case VandrelRoute::HardwareInfo:
    case VandrelRoute::FirmwareInfo:
    case VandrelRoute::VendorInfo: {
        VandrelInfoReply r;
        if (DecodeInfoReply(h.message, r) != DecodeStatus::Ok)
            return;
        if (route == VandrelRoute::VendorInfo)
            m_hwFw->ShowVendor(r);
        else if (m_hwFw->isVisible())
            route == VandrelRoute::HardwareInfo ? m_hwFw->ShowHardware(r) : m_hwFw->ShowFirmware(r);
        return;
    }
    case VandrelRoute::StatusReply: {
        VandrelStatusReply r;
        if (m_status->isVisible() && DecodeStatusReply(h.message, r) == DecodeStatus::Ok)
            m_status->ShowStatus(r);
        return;
    }
    case VandrelRoute::PositionReply: {
        VandrelPositionReply r;
        if (DecodePositionReply(h.message, r) == DecodeStatus::Ok)
            ShowPosition(r);
        return;
    }
    case VandrelRoute::AskTimePosition:
    case VandrelRoute::AskAllAiding:
    case VandrelRoute::AskEphemeris:
    case VandrelRoute::AskIonUtcAlmanac:
        if (!m_disableAuto->isChecked())
            uploadsRequested(route);
        return;
    case VandrelRoute::IonUtcAiding:
        if (m_uploads.StoreIonUtc(h.message))
            m_request->CountIonUtc();
        return;
    case VandrelRoute::AlmanacAiding: {
        const auto stored = m_uploads.StoreAlmanacRecords(h.message);
        m_request->CountAlmanac(int(stored.size()));
        for (const AidingAlmanacRecord& r : stored)
            m_showAiding->StoreAlmanac(r.prn, r.entry);
        return;
    }
    case VandrelRoute::EphemerisAiding: {
        const auto stored = m_uploads.StoreEphemerisRecords(h.message);
        m_request->CountEphemeris(int(stored.size()));
        for (const AidingEphemerisRecord& r : stored)
            m_showAiding->StoreEphemeris(r.prn, r.entry);
        return;
    }
    case VandrelRoute::FusingReply:
    case VandrelRoute::None:
        return;
    }
}

void TForm_VandrelBinary::uploadsRequested(VandrelRoute route)
{
    switch (route) {
    case VandrelRoute::AskTimePosition:
        Time_PosClick();
        break;
    case VandrelRoute::AskAllAiding:
        Utc_IonClick();
        Almanac1Click();
        Ephemeris1Click();
        break;
    case VandrelRoute::AskEphemeris:
        Ephemeris1Click();
        break;
    case VandrelRoute::AskIonUtcAlmanac:
        Utc_IonClick();
        Almanac1Click();
        break;
    default:
        break;
    }
}

// ------------------------------------------------------------------ controls

void TForm_VandrelBinary::Button_SetSrcDestClick()
{
    uint16_t src = 0, dst = 0;
    if (!ParseAddress(m_source, src) || !ParseAddress(m_destination, dst)) {
        line(Fmt("Addresses not set: %s must be a hexadecimal number from 0 to FFFF.",
                 ParseAddress(m_source, src) ? "Destination" : "Source"));
        return;
    }
    m_protocol.sourceAddress = src;
    m_protocol.destinationAddress = dst;
}

void TForm_VandrelBinary::CheckBox_VandrelClick() { m_todOutput->setEnabled(m_vandrel->isChecked()); }

void TForm_VandrelBinary::switchProtocols(std::function<void()> then)
{
    bool forced = false;
    const uint16_t mask = ProtocolMask(m_zelk->isChecked(), m_vandrel->isChecked(), &forced);
    if (forced)
        m_zelk->setChecked(true);
    const uint16_t var1 = ProtocolSelectVar1(mask, m_todAll->isChecked());
    // The ZELK transmit path drops a packet for a closed port without a word.
    if (!m_port.isOpen())
        line("Port configuration (packet BC) not sent: no port is open.");
    PortSettings s = m_port.lineSettings();
    s.inProtocol = s.outProtocol = uint8_t(mask);
    uint8_t bc[11];
    BuildPortConfiguration(s, bc);
    m_port.sendZelkPacket(sizeof bc, bc);
    m_setProtocol->setEnabled(false);
    schedule(kProtocolSelectDelayMs, [this, var1, then] {
        m_protocol.SendCommand(vandrel::ProtocolSelect, var1);
        m_setProtocol->setEnabled(true);
        if (then)
            then();
    });
}

void TForm_VandrelBinary::Button_SetProtocolClick() { switchProtocols(nullptr); }

void TForm_VandrelBinary::Button1Click()
{
    m_zelk->setChecked(true);
    m_vandrel->setChecked(false);
    CheckBox_VandrelClick();
    m_prepare->setEnabled(false);
    switchProtocols([this] {
        schedule(kResetDelayMs, [this] {
            const uint8_t reset[2] = {0x1E, kFirmwareUpgradeReset};
            if (!m_port.isOpen())
                line("Packet 1E 4D not sent: no port is open.");
            m_port.sendZelkPacket(sizeof reset, reset);
            schedule(kExitDelayMs, [this] {
                if (quitApplication)
                    quitApplication();
            });
        });
    });
}

void TForm_VandrelBinary::Button_QueryPositionClick() { m_protocol.SendCommand(vandrel::PositionQuery); }

void TForm_VandrelBinary::Button3Click()
{
    m_protocol.SendCommand(vandrel::ReferenceMode, m_refMode->isChecked() ? 2 : 0);
}

void TForm_VandrelBinary::Button_FilesClick()
{
    const std::string chosen = m_prompter.chooseDirectory("Choose File Location", ReferenceDirectory());
    if (chosen.empty())
        return;
    // One setting, shared with the IndoorClock tool.
    m_settings.setValue(kReferenceDirectoryKey, chosen);
    showDirectory();
}

// ------------------------------------------------------------------ menu

void TForm_VandrelBinary::Reset1Click() { m_protocol.SendCommand(vandrel::Reset); }
void TForm_VandrelBinary::FactoryReset1Click() { m_protocol.SendCommand(vandrel::FactoryReset); }
void TForm_VandrelBinary::SendRawData1Click() { PresentWindow(m_sendRaw); }

void TForm_VandrelBinary::setAutomaticUploads(bool on) { m_disableAuto->setChecked(!on); }
bool TForm_VandrelBinary::automaticUploads() const { return !m_disableAuto->isChecked(); }

void TForm_VandrelBinary::Test1Click()
{
    if (m_showTests)
        m_showTests();
}

void TForm_VandrelBinary::PPS1Click() { m_protocol.SendCommand(vandrel::PpsSetup); }
void TForm_VandrelBinary::HardwareInfo1Click() { PresentWindow(m_hwFw); }
void TForm_VandrelBinary::FirmwareInfo1Click() { PresentWindow(m_hwFw); }
void TForm_VandrelBinary::StatusInfo1Click() { PresentWindow(m_status); }
void TForm_VandrelBinary::RequestAiding1Click() { PresentWindow(m_request); }

void TForm_VandrelBinary::Time_PosClick()
{
    TimePositionBoxes boxes;
    boxes.timeUncertainty = S(m_timeUncer);
    boxes.posUncertainty = S(m_posUncer);
    boxes.posUncertaintyMax = S(m_posUncerMax);
    boxes.posError = S(m_posError);
    boxes.useUncertainties = !m_noUncertainties->isChecked();
    TimePositionInput in;
    std::string refusal;
    if (!ParseTimePositionBoxes(boxes, in, refusal)) {
        line("Time and position: " + refusal);
        return;
    }
    m_uploads.SendTimePosition(0, in.eastKm, 0, in.useUncertainties ? &in.uncertainties : nullptr);
}

void TForm_VandrelBinary::Utc_IonClick() { m_uploads.UploadIonUtc(); }
void TForm_VandrelBinary::Almanac1Click() { m_uploads.UploadAlmanac(); }

void TForm_VandrelBinary::Ephemeris1Click()
{
    if (!m_almTimer->isActive() && !m_ephTimer->isActive())
        m_uploads.UploadEphemeris();
}
