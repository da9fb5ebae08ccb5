#include "diag/Diag.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QTabWidget>
#include <QListWidget>
#include <QScrollBar>
#include <QTableWidget>
#include <QTime>
#include <QVBoxLayout>

#include "ui/Widgets.h"
#include "zelk/reports/ReceiverState.h"
#include "instruments/Instruments.h"
#include "platform/Text.h"
#include "ui/Controls.h"
#include "zelk/RouteTable.h"
#include "zelk/ZelkLink.h"

namespace {

TPanel* ValuePanel(const char* name, int width = 90)
{
    auto* p = new TPanel(name, nullptr, "?");
    p->setMinimumWidth(width);
    return p;
}

enum ReportColumn { ColTime, ColPacket, ColCode, ColLength, ColPayload, ColCount };
// Bytes of a payload the list shows; the rest is "...".
constexpr int kListedBytes = 64;
// The payload column has room for this many bytes at any window size.
constexpr int kWholePayloadBytes = 14;
} // namespace

TForm_Diag::TForm_Diag(ZelkLink& link, Prompter& prompter, Instruments& instruments, QWidget* parent,
                       std::string errorLogFolder)
    : QWidget(parent, Qt::Window), m_link(link), m_prompter(prompter), m_instruments(instruments),
      m_errorLog(std::move(errorLogFolder))
{
    setObjectName("Form_Diag");
    setWindowTitle("Diagnostics");
    auto* top = new QVBoxLayout(this);
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName("PageControl_Diag");
    m_tabs->addTab(buildReportsTab(), "Reports");
    m_tabs->addTab(buildToolsTab(), "Diag");
    m_tabs->addTab(buildCommandsTab(), "Commands");
    m_tabs->addTab(buildInstrumentsTab(), "Instruments");
    top->addWidget(m_tabs, 1);
    Label_Status = MakeStatusLine(this, 2);
    top->addWidget(Label_Status);
    bindInstruments();
    subscribe();
    resize(760, 560);
}

void TForm_Diag::subscribe()
{
    // The family's rows of the route table.
    const RouteTable& table = m_link.routes().table();
    for (int i = 0; i < table.size(); ++i)
        if (table[i].record == RecordTagOf<DiagReport>())
            m_subs.push_back(m_link.routes().subscribe<DiagReport>(
                table[i].key, [this](const DiagReport& r) { DiagnosticReport(r); }));

    // The fix and timing values the window shows, after the dispatcher
    // decoded them into the receiver state, whether or not the window is
    // shown: a hidden window shows the current values when it opens. Setting
    // a hidden panel's text paints nothing.
    m_subs.push_back(m_link.events.stateChanged.connect([this](StateEvent e) {
        switch (e) {
        case StateEvent::PositionFix: ShowPositionFix(m_link.state().positionFix); break;
        case StateEvent::VelocityFix: ShowVelocityFix(m_link.state().velocityFix); break;
        case StateEvent::SupplementalTiming: ShowSupplementalTiming(m_link.state().supplemental); break;
        default: break;
        }
    }));

    // The per-second step after each 8F-AC record and the tick's polls.
    m_subs.push_back(m_link.events.engineeringLogs.connect([this] { RunDiagnosticSecond(); }));
    m_subs.push_back(m_link.tick().counterPoll.connect([this](bool& reading) {
        if (m_instruments.CounterStep())
            reading = true;
    }));
    m_subs.push_back(m_link.tick().secondInstrumentPoll.connect([this] { m_instruments.VoltmeterStep(); }));

    // The option boxes follow the monitor's options.
    m_subs.push_back(m_link.optionModel().changed.connect([this](MonitorOption changed) {
        for (int i = 0; i < kDiagOptionCount; ++i)
            if (DiagOptionField(DiagOption(i)) == changed && m_options[size_t(i)])
                m_options[size_t(i)]->setChecked(m_link.optionModel().get(changed));
    }));
}

void TForm_Diag::pace()
{
    m_link.PaceDataLog(false);
    RunDiagnosticSecond();
}

void TForm_Diag::DiagnosticReport(const DiagReport& report)
{
    const DiagRoute* route = report.route;
    if (!route)
        return;
    const DiagRawReport raw{route, report.payload};
    switch (route->kind) {
    case DiagReportKind::MemoryResult:
        if (report.decoded == DecodeStatus::Ok)
            ShowMemoryResult(report.memory);
        return;
    case DiagReportKind::PpsDiagnostics:
        if (report.decoded != DecodeStatus::Ok)
            return;
        ShowPpsDiagnostics(report.pps);
        if (m_link.options().logPpsDiag)
            pace();
        return;
    case DiagReportKind::ErrorLogEntry:
        if (report.decoded == DecodeStatus::Ok)
            ShowErrorLogEntry(report.error, raw);
        return;
    case DiagReportKind::FpgaAck:
        if (report.decoded == DecodeStatus::Ok)
            ShowFpgaAck(report.fpga);
        return;
    case DiagReportKind::DiagStatus:
        ShowReport(raw);
        if (m_link.options().phaseDet)
            pace();
        return;
    case DiagReportKind::KalmanState:
        ShowReport(raw);
        if (m_link.options().logKF)
            pace();
        return;
    default:
        ShowReport(raw);
        return;
    }
}

TForm_Diag::~TForm_Diag() = default;

bool TForm_Diag::checked(DiagOption option) const
{
    const QCheckBox* box = m_options[size_t(option)];
    return box && box->isChecked();
}

void TForm_Diag::status(const QString& text) { Label_Status->setText(text); }

bool TForm_Diag::send(const DiagBytes& packet, const QString& what)
{
    // The transmit path drops packets for a closed port without a word, so
    // the status line must not claim a send that did not happen.
    if (!m_link.mainPort().open) {
        status(what + " not sent: no port is open");
        return false;
    }
    if (m_link.SendMainPacket(int(packet.size()), packet.data()) != 0) {
        status(what + " not sent: the packet does not fit in a frame");
        return false;
    }
    status(QString("Sent %1 (%2)").arg(Q(PacketText(packet)), what));
    return true;
}

void TForm_Diag::sendCommand(DiagCommand command, bool on) { send(BuildDiagCommand(command, on), "Command"); }

void TForm_Diag::diagnosticReportsTurnedOn() { status("Diagnostic reports on (8E AF 00 01 sent)"); }

// ---------------------------------------------------------------- reports

QWidget* TForm_Diag::buildReportsTab()
{
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    auto* row = new QHBoxLayout;

    QGroupBox* fix = MakeGroup("GroupBox_Fix", "Fix", "Packets 42, 56 and 8F-AC");
    auto* fg = new QGridLayout(fix);
    Panel_TOF = ValuePanel("Panel_TOF", 110);
    Panel_VE = ValuePanel("Panel_VE");
    Panel_VN = ValuePanel("Panel_VN");
    Panel_VU = ValuePanel("Panel_VU");
    Panel_Speed = ValuePanel("Panel_Speed");
    Panel_DimMode = ValuePanel("Panel_DimMode", 50);
    Shape_PosProActive = new TShape("Shape_PosProActive");
    SetHint(Panel_TOF, "Time of fix of packet 42");
    SetHint(Shape_PosProActive, "Position propagation active (8F-AC byte 65)");
    SetHint(Panel_DimMode, "Dimension mode (8F-AC byte 66)");
    int r = 0;
    fg->addWidget(new QLabel("Time of Fix"), r, 0);
    fg->addWidget(Panel_TOF, r++, 1);
    for (auto [label, panel] : {std::pair{"Vel East (m/s)", Panel_VE}, std::pair{"Vel North (m/s)", Panel_VN},
                                std::pair{"Vel Up (m/s)", Panel_VU}, std::pair{"Speed (mph)", Panel_Speed}}) {
        fg->addWidget(new QLabel(label), r, 0);
        fg->addWidget(panel, r++, 1);
    }
    fg->addWidget(new QLabel("Pos Prop Active"), r, 0);
    fg->addWidget(Shape_PosProActive, r++, 1, Qt::AlignLeft);
    fg->addWidget(new QLabel("Dim Mode"), r, 0);
    fg->addWidget(Panel_DimMode, r++, 1, Qt::AlignLeft);
    row->addWidget(fix);

    QGroupBox* pps = MakeGroup("GroupBox_PpsDiag", "PPS Diagnostics", "Packet 5F-01-09 (request 3F 01 09)");
    auto* pg = new QGridLayout(pps);
    const char* names[6] = {"Panel_PpsDiagA", "Panel_PpsDiagB", "Panel_PpsDiagC",
                            "Panel_PpsDiagCount", "Panel_PpsDiag1", "Panel_PpsDiag2"};
    const char* labels[6] = {"Value A", "Value B", "Value C", "Count", "Time 1 (ns)", "Time 2 (ns)"};
    for (int i = 0; i < 6; ++i) {
        m_ppsPanels[size_t(i)] = ValuePanel(names[i]);
        pg->addWidget(new QLabel(labels[i]), i, 0);
        pg->addWidget(m_ppsPanels[size_t(i)], i, 1);
    }
    row->addWidget(pps);
    row->addStretch(1);
    v->addLayout(row);

    QGroupBox* list = MakeGroup("GroupBox_Reports", "Reports", "Diagnostic reports without a view of their own, newest first");
    auto* lv = new QVBoxLayout(list);
    m_reports = new QTableWidget(0, ColCount);
    m_reports->setObjectName("ListView_Reports");
    m_reports->setHorizontalHeaderLabels({"Time", "Packet", "Code", "Length", "Payload"});
    m_reports->verticalHeader()->hide();
    m_reports->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_reports->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_reports->horizontalHeader()->setStretchLastSection(true);
    // Each column but the payload takes the room its widest text needs, so
    // that the payload of a report of up to kWholePayloadBytes shows whole.
    const QFontMetrics fm = m_reports->fontMetrics();
    const int pad = fm.horizontalAdvance("00");
    auto widest = [&](std::initializer_list<QString> texts) {
        int w = 0;
        for (const QString& t : texts)
            w = std::max(w, fm.horizontalAdvance(t));
        return w + pad;
    };
    int routeCount = 0;
    const DiagRoute* routes = DiagRoutes(routeCount);
    int code = widest({"Code"});
    for (int i = 0; i < routeCount; ++i)
        code = std::max(code, widest({Q(DiagReportCode(routes[i]) + " " + routes[i].name)}));
    const int widths[ColPayload] = {widest({"Time", "00:00:00.000"}), widest({"Packet", "8F-AF"}), code,
                                    widest({"Length", "000"})};
    int fixed = 0;
    for (int c = 0; c < ColPayload; ++c) {
        m_reports->setColumnWidth(c, widths[c]);
        fixed += widths[c];
    }
    int hexDigit = 0;
    for (const char c : std::string("0123456789ABCDEF"))
        hexDigit = std::max(hexDigit, fm.horizontalAdvance(QChar(c)));
    const int payload = (kWholePayloadBytes * 2) * hexDigit + (kWholePayloadBytes - 1) * fm.horizontalAdvance(' ') + pad;
    m_reports->setMinimumWidth(fixed + payload + m_reports->verticalScrollBar()->sizeHint().width() +
                               2 * m_reports->frameWidth());
    m_reports->verticalHeader()->setDefaultSectionSize(fontMetrics().lineSpacing() + 4);
    lv->addWidget(m_reports);
    auto* logRow = new QHBoxLayout;
    logRow->addWidget(new QLabel("Error Log"));
    Panel_ErrLogPath = new TPanel("Panel_ErrLogPath", nullptr, Q(m_errorLog.path()));
    Panel_ErrLogPath->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    Panel_ErrLogPath->setTextInteractionFlags(Qt::TextSelectableByMouse);
    SetHint(Panel_ErrLogPath, "Error log entries (5F-01-0B) are appended to this file");
    logRow->addWidget(Panel_ErrLogPath, 1);
    lv->addLayout(logRow);
    Label_ErrLogError = new QLabel;
    Label_ErrLogError->setObjectName("Label_ErrLogError");
    Label_ErrLogError->setWordWrap(true);
    Label_ErrLogError->setStyleSheet("color: #C00000;");
    Label_ErrLogError->hide();
    lv->addWidget(Label_ErrLogError);
    // Error log entries not yet written, oldest first; each new entry tries
    // the file again.
    ListView_ErrLogUnwritten = new QListWidget;
    ListView_ErrLogUnwritten->setObjectName("ListView_ErrLogUnwritten");
    ListView_ErrLogUnwritten->setMaximumHeight(6 * (fontMetrics().lineSpacing() + 2));
    SetHint(ListView_ErrLogUnwritten, "Error log entries not yet written to the file, oldest first");
    ListView_ErrLogUnwritten->hide();
    lv->addWidget(ListView_ErrLogUnwritten);
    v->addWidget(list, 1);
    return page;
}

void TForm_Diag::ShowPositionFix(const PositionFix& fix)
{
    Panel_TOF->setText(Q(Fmt("TOF = %0.0f", double(fix.timeOfFix))));
}

void TForm_Diag::ShowVelocityFix(const VelocityFix& fix)
{
    Panel_VE->setText(Q(Fmt("%0.2f", double(fix.east))));
    Panel_VN->setText(Q(Fmt("%0.2f", double(fix.north))));
    Panel_VU->setText(Q(Fmt("%0.2f", double(fix.up))));
    Panel_Speed->setText(Q(Fmt("%0.2f", fix.speed)));
}

void TForm_Diag::ShowSupplementalTiming(const SupplementalTiming& s)
{
    Shape_PosProActive->setBrushColor(s.posPropActive ? Colors::Lime : Colors::Gray);
    Panel_DimMode->setText(QString::number(int(s.dimensionMode)));
}

void TForm_Diag::ShowPpsDiagnostics(const PpsDiagRecord& d)
{
    m_ppsDiag = d;
    m_ppsPanels[0]->setText(Q(Fmt("%u", unsigned(d.valueA))));
    m_ppsPanels[1]->setText(Q(Fmt("%u", unsigned(d.valueB))));
    m_ppsPanels[2]->setText(Q(Fmt("%u", unsigned(d.valueC))));
    m_ppsPanels[3]->setText(Q(Fmt("%u", unsigned(d.count))));
    m_ppsPanels[4]->setText(Q(Fmt("%0.2f", d.first)));
    m_ppsPanels[5]->setText(Q(Fmt("%0.2f", d.second)));
}

void TForm_Diag::ShowErrorLogEntry(const ErrorLogEntry& entry, const DiagRawReport& raw)
{
    Panel_ErrLogPath->setText(Q(m_errorLog.path()));
    // Entries not yet written go first, so the file keeps the receiver's order.
    m_unwritten.push_back(entry);
    std::string why;
    size_t written = 0;
    while (written < m_unwritten.size() && m_errorLog.Append(m_unwritten[written], &why))
        ++written;
    m_unwritten.erase(m_unwritten.begin(), m_unwritten.begin() + std::ptrdiff_t(written));
    for (size_t i = 0; i < written && ListView_ErrLogUnwritten->count() > 0; ++i)
        delete ListView_ErrLogUnwritten->takeItem(0);
    if (m_unwritten.empty()) {
        m_errorLogFailing = false;
        Label_ErrLogError->hide();
        ListView_ErrLogUnwritten->hide();
        return;
    }
    // The entry is not lost: it stays in a list of its own until it is
    // written, and the failure is said once for a run of failures.
    if (!m_errorLogFailing) {
        m_errorLogFailing = true;
        Label_ErrLogError->setText(Q("Cannot write " + m_errorLog.path() + " (" + why +
                                     "): error log entries are kept in the Reports list until they are written."));
        Label_ErrLogError->show();
    }
    const QString line = Q(Fmt("Err Code: 0x%04X %s", unsigned(entry.code), PrintableText(entry.text).c_str()));
    ListView_ErrLogUnwritten->addItem(line);
    ListView_ErrLogUnwritten->show();
    addReportRow("5F", Q(DiagReportCode(*raw.route)), raw.payload.length, line);
}

void TForm_Diag::ShowReport(const DiagRawReport& raw)
{
    if (!raw.route)
        return;
    const QString packet = raw.route->id == 0x8F ? QString("8F-AF") : QString("5F");
    addReportRow(packet, Q(DiagReportCode(*raw.route)) + " " + raw.route->name, raw.payload.length,
                 Q(HexBytes(raw.payload, kListedBytes)));
}

void TForm_Diag::addReportRow(const QString& packet, const QString& code, int length, const QString& payload)
{
    // Newest first; the oldest line goes once the list is full.
    m_reports->insertRow(0);
    const QString cells[ColCount] = {QTime::currentTime().toString("hh:mm:ss.zzz"), packet, code,
                                     QString::number(length), payload};
    for (int c = 0; c < ColCount; ++c)
        m_reports->setItem(0, c, new QTableWidgetItem(cells[c]));
    m_reports->item(0, ColPayload)->setToolTip(payload);
    while (m_reports->rowCount() > kReportRows)
        m_reports->removeRow(m_reports->rowCount() - 1);
}

void TForm_Diag::RunDiagnosticSecond()
{
    for (const auto* step : {&kdacSweepStep, &ppsOffsetTestStep, &finePhaseLogStep})
        if (*step)
            (*step)();
}
