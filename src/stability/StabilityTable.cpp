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
    // The separator, then blanks that right-align the cell that follows.
    struct Cell {
        const StabilityTableFormat& f;
        std::string operator()(const std::string& text) const
        {
            std::string s(1, f.separator);
            if (int(text.size()) < f.width)
                s.append(size_t(f.width) - text.size(), ' ');
            return s + text;
        }
    } cell{format};
    // The first cell has no separator before it.
    auto first = [&cell](const std::string& text) { return cell(text).substr(1); };
    std::string line = first("tau");
    if (format.leadingTerms)
        line += cell("n");
    for (const Deviation d : format.columns) {
        const std::string name = DeviationName(d);
        line += cell(name);
        if (format.termsAndBounds)
            line += cell(name + "_n") + cell(name + "_lo") + cell(name + "_hi");
    }
    out << line << '\n';
    for (const StabilityRow& row : result.rows) {
        line = first(Tau(row.tau));
        if (format.leadingTerms)
            line += cell(std::to_string(row[format.termsOf].terms));
        for (const Deviation d : format.columns) {
            const DeviationValue& v = row[d];
            line += cell(Number(v.value));
            if (format.termsAndBounds)
                line += cell(std::to_string(v.terms)) + cell(Number(v.low)) + cell(Number(v.high));
        }
        out << line << '\n';
    }
}
