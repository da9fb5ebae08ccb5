// The one place where the diagnostics window, the data log and the
// laboratory instruments are connected to the receiver link: the diagnostic
// family's routes, the fix and timing values the window shows, the pacing
// of the data log by diagnostic reports, the per-second diagnostic step,
// the main tick's instrument polls and the diagnostics options that the
// dispatcher reads. Every connection ends with this object.
#pragma once
#include <vector>

#include "zelk/Subscription.h"

class Instruments;
class TForm_Diag;
class TForm_Logging;
class ZelkLink;
struct DiagReport;

class DiagWiring {
public:
    // `logging` may be null (no data log).
    DiagWiring(ZelkLink& link, TForm_Diag& diag, Instruments& instruments, TForm_Logging* logging);
    ~DiagWiring();
    DiagWiring(const DiagWiring&) = delete;
    DiagWiring& operator=(const DiagWiring&) = delete;

    // One routed report of the diagnostic family.
    void DiagnosticReport(const DiagReport& report);

private:
    // One data-log record, then the per-second diagnostic step.
    void pace();
    void applyOptions();

    ZelkLink& m_link;
    TForm_Diag& m_diag;
    Instruments& m_instruments;
    TForm_Logging* m_logging;
    std::vector<Subscription> m_subs;
};
