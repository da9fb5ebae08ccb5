// The JSON fields that zelk-decode prints for a diagnostic report (0x5F and
// 8F-AF), from the same decoders as the diagnostics window.
#pragma once
#include <cstddef>

#include "zelk/Codec.h"

// Writes `,"name":value` pairs for a routed diagnostic report into `out`
// (at most `room` bytes, no terminator) and returns the count written; 0
// for a packet that is no routed diagnostic report. Fields:
//   every report  "report" (its name), "class" and "code" (hex) for 0x5F
//                 ("key" in place of "code" for class 0x50), "code" for 8F-AF
//   5F-01-02      "access_type", "address", "data"
//   5F-01-09      "value_a", "value_b", "value_c", "count", "first_ns", "second_ns"
//   5F-01-0B      "error_code", "text" (control characters as \u00XX)
//   8F-AF-64      "status"
// A report too short for its layout carries "error":"short"; a memory
// result of an unknown access type "error":"type". A text that does not fit
// in `room` is cut and "truncated":true follows.
size_t AppendDiagReportJson(int id, const PayloadView& p, char* out, size_t room);
