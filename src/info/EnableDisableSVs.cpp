#include "info/EnableDisableSVs.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>

#include "ui/Widgets.h"
#include "info/InfoParts.h"
#include "info/InfoTexts.h"
#include "platform/Text.h"
#include "zelk/RouteTable.h"
#include "zelk/reports/AidingPackets.h"
#include "zelk/reports/InfoReports.h"
#include "zelk/reports/SystemData.h"
#include "zelk/ZelkLink.h"

namespace {
constexpr int kPanelColumns = 8;

} // namespace

TForm_EnableDisableSVs::TForm_EnableDisableSVs(ZelkLink& link, QWidget* parent)
    : SetupDialog("Form_EnableDisableSVs", "Enable/Disable Satellites", parent), m_link(link)
{
    m_routes.push_back(link.routes().subscribe<CheckedReport<SvEnableReport>>(
        ZelkRoute::SvEnable, Feed(this, &TForm_EnableDisableSVs::ShowSvEnable)));
    m_routes.push_back(link.routes().subscribe<SystemDataReport>(
        ZelkRoute::SystemData, [this](const SystemDataReport& r) { ShowSystemData(r); }));
    QGroupBox* sats = MakeGroup("GroupBox_SVs", "Satellites",
                                "Green: enabled for selection; yellow: disabled; white: not reported. "
                                "Last line: the satellite's health in the almanac. "
                                "Click a satellite to take its PRN. Packets 38, 39, 58, 59");
    auto* grid = new QGridLayout(sats);
    grid->setSpacing(4);
    for (int i = 0; i < kSvCount; ++i) {
        m_selection[i] = m_health[i] = m_almanacHealth[i] = -1;
        TPanel* p = MakeInfoPanel(QString("Panel_Prn%1").arg(i + 1), "Unhealthy 3F");
        p->setAlignment(Qt::AlignCenter);
        p->setMinimumHeight(4 * p->fontMetrics().lineSpacing() + 8);
        m_panels[i] = p;
        const int prn = i + 1;
        connect(p, &TPanel::clicked, this, [this, prn] { m_prn->setText(QString::number(prn)); });
        grid->addWidget(p, i / kPanelColumns, i % kPanelColumns);
    }

    QGroupBox* cmd = MakeGroup("GroupBox_Command", "Command", "Packet 39 with an operation and a PRN (0 = all)");
    auto* row = new QHBoxLayout(cmd);
    m_prn = MakeEdit("Edit_PRN", "0", 50);
    SetHint(m_prn, "Satellite 1-32, or 0 for all");
    row->addWidget(new QLabel("PRN (0 = all)"));
    row->addWidget(m_prn);
    struct B { const char* name; const char* caption; const char* hint; void (TForm_EnableDisableSVs::*slot)(); };
    const B buttons[] = {
        {"Button_Enable", "Enable", "Allow the satellite in the selection: Packet 39 01", &TForm_EnableDisableSVs::Button_EnableClick},
        {"Button_Disable", "Disable", "Keep the satellite out of the selection: Packet 39 02", &TForm_EnableDisableSVs::Button_DisableClick},
        {"Button_HeedHealth", "Heed Health", "Use the satellite only when healthy: Packet 39 04", &TForm_EnableDisableSVs::Button_HeedHealthClick},
        {"Button_IgnoreHealth", "Ignore Health", "Use the satellite whatever its health: Packet 39 05", &TForm_EnableDisableSVs::Button_IgnoreHealthClick},
    };
    for (const B& b : buttons) {
        QPushButton* w = MakeButton(b.name, b.caption);
        SetHint(w, b.hint);
        connect(w, &QPushButton::clicked, this, b.slot);
        row->addWidget(w);
    }
    row->addStretch(1);

    m_status = MakeStatusLine(this);
    QPushButton* refresh = MakeButton("Button_Refresh", "Refresh");
    SetHint(refresh, "Ask for both states: Packets 39 03, 39 06 (the health is asked for when the window opens)");
    connect(refresh, &QPushButton::clicked, this, &TForm_EnableDisableSVs::Button_RefreshClick);
    finishWithClose({sats, cmd, m_status}, {refresh});
    for (int prn = 1; prn <= kSvCount; ++prn)
        showSatellite(prn);
}

void TForm_EnableDisableSVs::ShowSvEnable(const SvEnableReport& r)
{
    int* target = r.operation == uint8_t(SvOperation::RequestEnable)   ? m_selection
                  : r.operation == uint8_t(SvOperation::RequestHealth) ? m_health
                                                                       : nullptr;
    if (!target) {
        m_status->setText(Q(Fmt("0x59 with operation %u: not a state this window shows", unsigned(r.operation))));
        return;
    }
    for (int i = 0; i < kSvCount; ++i)
        target[i] = r.flags[i];
    for (int prn = 1; prn <= kSvCount; ++prn)
        showSatellite(prn);
}

void TForm_EnableDisableSVs::ShowSystemData(const SystemDataReport& r)
{
    if (!r.health)
        return;
    for (int i = 0; i < kSvCount; ++i)
        m_almanacHealth[i] = r.healthRecord.health[i];
    for (int prn = 1; prn <= kSvCount; ++prn)
        showSatellite(prn);
}

void TForm_EnableDisableSVs::ShowUndecoded(int id, const PayloadView& p)
{
    m_status->setText(Q(UndecodedReportText(id, p.data, p.length)));
}

QString TForm_EnableDisableSVs::satelliteText(int prn) const
{
    const int i = prn - 1;
    if (i < 0 || i >= kSvCount)
        return {};
    const int sel = m_selection[i], health = m_health[i];
    const char* selText = sel < 0 ? "Selection ?" : sel == 0 ? "Enabled" : "Disabled";
    const char* healthText = health < 0 ? "Health ?" : health == 0 ? "Heed health" : "Ignore health";
    return QString("%1\n%2\n%3").arg(prn).arg(selText, healthText);
}

QString TForm_EnableDisableSVs::healthText(int prn) const
{
    const int i = prn - 1;
    if (i < 0 || i >= kSvCount)
        return {};
    const int h = m_almanacHealth[i];
    if (h < 0)
        return "Almanac ?";
    return h == 0 ? QString("Healthy") : Q(Fmt("Unhealthy %02X", unsigned(h)));
}

void TForm_EnableDisableSVs::showSatellite(int prn)
{
    TPanel* p = m_panels[prn - 1];
    p->setText(satelliteText(prn) + "\n" + healthText(prn));
    const int sel = m_selection[prn - 1];
    p->setColor(sel < 0 ? Colors::White : sel == 0 ? Colors::Lime : Colors::Yellow);
}

void TForm_EnableDisableSVs::command(SvOperation op, const char* what)
{
    // The whole box must be the number: "5x" is refused, not read as 5.
    const QString text = m_prn->text().trimmed();
    bool ok = false;
    const int prn = text.toInt(&ok);
    if (!ok || prn < 0 || prn > kSvCount) {
        m_status->setText(QString("PRN: \"%1\" is not a satellite 1-32 or 0 for all; nothing sent").arg(text));
        return;
    }
    uint8_t bytes[kSvCommandLength];
    BuildSvCommand(op, uint8_t(prn), bytes);
    m_link.SendMainPacket(kSvCommandLength, bytes);
    Button_RefreshClick();
    m_status->setText(prn == 0 ? QString("%1: all satellites").arg(what) : QString("%1: PRN %2").arg(what).arg(prn));
}

void TForm_EnableDisableSVs::Button_EnableClick() { command(SvOperation::Enable, "Enable"); }
void TForm_EnableDisableSVs::Button_DisableClick() { command(SvOperation::Disable, "Disable"); }
void TForm_EnableDisableSVs::Button_HeedHealthClick() { command(SvOperation::HeedHealth, "Heed health"); }
void TForm_EnableDisableSVs::Button_IgnoreHealthClick() { command(SvOperation::IgnoreHealth, "Ignore health"); }

void TForm_EnableDisableSVs::showEvent(QShowEvent* e)
{
    SetupDialog::showEvent(e);
    if (e->spontaneous())
        return;
    Button_RefreshClick();
    const auto health = BuildDataRequest(uint8_t(SystemDataType::Health), 0);
    m_link.SendMainPacket(int(health.size()), health.data());
}

void TForm_EnableDisableSVs::Button_RefreshClick()
{
    uint8_t bytes[kSvCommandLength];
    for (SvOperation op : {SvOperation::RequestEnable, SvOperation::RequestHealth}) {
        BuildSvCommand(op, 0, bytes);
        m_link.SendMainPacket(kSvCommandLength, bytes);
    }
}
