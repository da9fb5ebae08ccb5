// The table of a stability result as text: one averaging time per line, a
// header first. The command-line tool prints it with blanks between the
// columns, the Plots window exports it as CSV. Plain C++.
#pragma once
#include <iosfwd>
#include <vector>

#include "stability/Deviations.h"

struct StabilityTableFormat {
    char separator = ' ';
    std::vector<Deviation> columns;   // in this order
    // After the tau: the number of terms of this deviation ("n").
    bool leadingTerms = true;
    Deviation termsOf = Deviation::Oadev;
    // After each deviation: its number of terms and interval bounds
    // ("oadev_n", "oadev_lo", "oadev_hi").
    bool termsAndBounds = false;
    // Cells after the first right-aligned to this width (0: not padded).
    int width = 0;
};

// Values with 7 significant digits, "nan" where a deviation has no term.
void WriteStabilityTable(std::ostream& out, const StabilityResult& result, const StabilityTableFormat& format);
