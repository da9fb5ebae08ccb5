#include "diag/DiagWiring.h"

#include "diag/Diag.h"
#include "diag/DiagPackets.h"
#include "instruments/Instruments.h"
#include "logging/Logging.h"
#include "zelk/ZelkLink.h"

DiagWiring::DiagWiring(ZelkLink& link, TForm_Diag& diag, Instruments& instruments, TForm_Logging* logging)
    : m_link(link), m_diag(diag), m_instruments(instruments), m_logging(logging), m_alive(std::make_shared<bool>(true))
{
    // --- routes: 0x5F and 8F-AF, second level by class and code
    m_link.SetRoute(Route::Diagnostic, [this](const ZelkPacket& p) { DiagnosticPacket(p); });
    m_link.SetRoute(Route::DiagReport, [this](const ZelkPacket& p) { DiagnosticPacket(p); });

    // --- the fix and timing values the window shows, after the dispatcher
    // decoded them into the receiver state
    std::weak_ptr<bool> alive = m_alive;
    m_link.AddStateListener([this, alive](StateEvent e) {
        if (alive.expired())
            return;
        switch (e) {
        case StateEvent::PositionFix: m_diag.ShowPositionFix(m_link.state.positionFix); break;
        case StateEvent::VelocityFix: m_diag.ShowVelocityFix(m_link.state.velocityFix); break;
        case StateEvent::SupplementalTiming: m_diag.ShowSupplementalTiming(m_link.state.supplemental); break;
        default: break;
        }
    });

    // --- the per-second step after each 8F-AC record and the tick's polls
    m_link.hooks.engineeringLogs = [this] { m_diag.RunDiagnosticSecond(); };
    m_link.hooks.counterPoll = [this] { return m_instruments.CounterStep(); };
    m_link.hooks.secondInstrumentPoll = [this] { m_instruments.VoltmeterStep(); };

    // --- the options the dispatcher and the request set read
    ApplyDiagOptions(m_diag, m_link.options);
    QObject::connect(&m_diag, &TForm_Diag::optionsChanged, &m_diag,
                     [this, alive] {
                         if (!alive.expired())
                             ApplyDiagOptions(m_diag, m_link.options);
                     });

    // --- the data log's "PPS Diag" columns and instruments
    if (m_logging) {
        m_logging->diagOptions = &m_diag;
        m_logging->ppsDiagRecord = [this] { return m_diag.ppsDiagRecord(); };
        m_logging->attachInstruments(&m_instruments);
    }
}

DiagWiring::~DiagWiring()
{
    *m_alive = false;
    m_alive.reset();
    m_link.SetRoute(Route::Diagnostic, nullptr);
    m_link.SetRoute(Route::DiagReport, nullptr);
    m_link.hooks.engineeringLogs = nullptr;
    m_link.hooks.counterPoll = nullptr;
    m_link.hooks.secondInstrumentPoll = nullptr;
    if (m_logging) {
        m_logging->diagOptions = nullptr;
        m_logging->ppsDiagRecord = nullptr;
    }
}

void DiagWiring::pace()
{
    if (m_link.hooks.dataLogRecord)
        m_link.hooks.dataLogRecord();
    m_diag.RunDiagnosticSecond();
}

// Route: 0x5F by class / code and 8F-AF by code (DiagRouteFor); each
// decoder refuses a report too short for its layout.
void DiagWiring::DiagnosticPacket(const ZelkPacket& pkt)
{
    const DiagRoute* route = DiagRouteFor(pkt.id, pkt.payload);
    if (!route)
        return;
    const DiagRawReport raw{route, pkt.payload};
    switch (route->kind) {
    case DiagReportKind::MemoryResult: {
        MemoryAccessResult m;
        if (DecodeMemoryResult(pkt.payload, m) == DecodeStatus::Ok)
            m_diag.ShowMemoryResult(m);
        return;
    }
    case DiagReportKind::PpsDiagnostics: {
        PpsDiagRecord d;
        if (DecodePpsDiagnostics(pkt.payload, d) != DecodeStatus::Ok)
            return;
        m_diag.ShowPpsDiagnostics(d);
        if (m_link.options.logPpsDiag)
            pace();
        return;
    }
    case DiagReportKind::ErrorLogEntry: {
        ErrorLogEntry e;
        if (DecodeErrorLogEntry(pkt.payload, e) == DecodeStatus::Ok)
            m_diag.ShowErrorLogEntry(e, raw);
        return;
    }
    case DiagReportKind::FpgaAck: {
        FpgaAck a;
        if (DecodeFpgaAck(pkt.payload, a) == DecodeStatus::Ok)
            m_diag.ShowFpgaAck(a);
        return;
    }
    case DiagReportKind::RfRegisters:
    case DiagReportKind::RfSpectrum:
        if (rfReports)
            rfReports(pkt);
        return;
    case DiagReportKind::DiagStatus:
        m_diag.ShowReport(raw);
        if (m_link.options.phaseDet)
            pace();
        return;
    case DiagReportKind::KalmanState:
        m_diag.ShowReport(raw);
        if (m_link.options.logKF)
            pace();
        return;
    default:
        m_diag.ShowReport(raw);
        return;
    }
}
