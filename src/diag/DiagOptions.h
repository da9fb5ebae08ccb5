// The diagnostics options that other parts of the program read: the
// dispatcher and the request set (pacing, extra requests) and the data log
// (the "PPS Diag" columns). They are check boxes of the diagnostics window;
// readers see them through this read-only interface, not through the window.
#pragma once
#include <cstdint>

struct DispatchOptions;

enum class DiagOption : uint8_t {
    PVT,            // CheckBox_PVT: the request set runs on 0x47 instead of 8F-AC
    LogPpsDiag,     // CheckBox_LogPpsDiag: 3F 01 09 each cycle, 5F-01-09 paces the log
    LogUTCPPSInfo,  // CheckBox_LogUTCPPSInfo: 38 01 05 00 each cycle
    AutoEph,        // CheckBox_AutoEph: ephemeris request every quarter hour
    PhaseDet,       // CheckBox_PhaseDet: 8F-AF-02 paces the log
    LogKF,          // CheckBox_LogKF: 8F-AF-67 paces the log
    FastSigLev,     // CheckBox_FastSigLev: each 0x47 writes a record
    Count
};
constexpr int kDiagOptionCount = int(DiagOption::Count);

// objectName and caption of an option's check box.
const char* DiagOptionObjectName(DiagOption option);
const char* DiagOptionCaption(DiagOption option);
const char* DiagOptionHint(DiagOption option);

class DiagOptions {
public:
    virtual ~DiagOptions() = default;
    virtual bool checked(DiagOption option) const = 0;
};

// Copies the options into what the dispatcher and the request set read.
void ApplyDiagOptions(const DiagOptions& options, DispatchOptions& out);
