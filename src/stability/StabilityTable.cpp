#include "stability/StabilityTable.h"

#include <cmath>
#include <cstdio>
#include <ostream>
#include <string>

namespace {
// "%.6e" in the C locale whatever the program's locale says.
std::string Number(double v)
{
    if (!std::isfinite(v))
        return "nan";
    char text[40];
    std::snprintf(text, sizeof text, "%.6e", v);
    for (char* c = text; *c; ++c)
        if (*c == ',')
            *c = '.';
    return text;
}

std::string Tau(double tau)
{
    char text[40];
    std::snprintf(text, sizeof text, "%.10g", tau);
    for (char* c = text; *c; ++c)
        if (*c == ',')
            *c = '.';
    return text;
}
} // namespace

void WriteStabilityTable(std::ostream& out, const StabilityResult& result, const StabilityTableFormat& format)
{
    const std::string sep(1, format.separator);
    std::string line = "tau";
    if (format.leadingTerms)
        line += sep + "n";
    for (const Deviation d : format.columns) {
        const std::string name = DeviationName(d);
        line += sep + name;
        if (format.termsAndBounds)
            line += sep + name + "_n" + sep + name + "_lo" + sep + name + "_hi";
    }
    out << line << '\n';
    for (const StabilityRow& row : result.rows) {
        line = Tau(row.tau);
        if (format.leadingTerms)
            line += sep + std::to_string(row[format.termsOf].terms);
        for (const Deviation d : format.columns) {
            const DeviationValue& v = row[d];
            line += sep + Number(v.value);
            if (format.termsAndBounds)
                line += sep + std::to_string(v.terms) + sep + Number(v.low) + sep + Number(v.high);
        }
        out << line << '\n';
    }
}
