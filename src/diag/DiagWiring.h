// THE ONE PLACE where the diagnostics window, the data log and the
// laboratory instruments are connected to the receiver link: the 0x5F and
// 8F-AF routes with their second level (DiagRouteFor), the fix and timing
// values the window shows, the pacing of the data log by diagnostic
// reports, the per-second diagnostic step, the main tick's instrument
// polls and the diagnostics options that the dispatcher reads.
//
// Today it uses the link's route slots, hooks and options; when the route
// table with subscriptions lands, this file is what changes.
#pragma once
#include <functional>
#include <memory>

class Instruments;
class TForm_Diag;
class TForm_Logging;
class ZelkLink;
struct ZelkPacket;

class DiagWiring {
public:
    // `logging` may be null (no data log).
    DiagWiring(ZelkLink& link, TForm_Diag& diag, Instruments& instruments, TForm_Logging* logging);
    // Empties the routes and hooks it filled.
    ~DiagWiring();
    DiagWiring(const DiagWiring&) = delete;
    DiagWiring& operator=(const DiagWiring&) = delete;

    // One received 0x5F or 8F-AF packet, routed by class and code.
    void DiagnosticPacket(const ZelkPacket& packet);

    // The RF front-end and spectrum reports (5F 01 19, 5F 01 1D) share the
    // 0x5F route today; they are handed on here.
    std::function<void(const ZelkPacket&)> rfReports;

private:
    // One data-log record, then the per-second diagnostic step.
    void pace();

    ZelkLink& m_link;
    TForm_Diag& m_diag;
    Instruments& m_instruments;
    TForm_Logging* m_logging;
    std::shared_ptr<bool> m_alive;
};
