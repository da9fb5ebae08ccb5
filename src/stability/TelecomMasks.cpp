#include "stability/TelecomMasks.h"

#include <cmath>
#include <limits>

namespace {
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double us = 1e-6, ns = 1e-9;
} // namespace

const std::vector<MaskSegment>& TelecomMaskTable()
{
    // Where a mask gives no lower averaging time it applies from just above 0.
    static const std::vector<MaskSegment> table = {
        {"g811", MaskQuantity::Mtie, 0, 1000, 0.025 * us, 0.275e-3 * us},
        {"g811", MaskQuantity::Mtie, 1000, kInf, 0.29 * us, 1e-5 * us},
        {"g811", MaskQuantity::Tdev, 0, 100, 3 * ns, 0},
        {"g811", MaskQuantity::Tdev, 100, 1000, 0, 0.03 * ns},
        {"g811", MaskQuantity::Tdev, 1000, 10000, 30 * ns, 0},
        {"prtc-a", MaskQuantity::Mtie, 0.273, 273, 0.025 * us, 0.275e-3 * us},
        {"prtc-a", MaskQuantity::Mtie, 273, kInf, 0.1 * us, 0},
        {"prtc-a", MaskQuantity::Tdev, 0, 100, 3 * ns, 0},
        {"prtc-a", MaskQuantity::Tdev, 100, 1000, 0, 0.03 * ns},
        {"prtc-a", MaskQuantity::Tdev, 1000, 10000, 30 * ns, 0},
        {"prtc-b", MaskQuantity::Mtie, 0.273, 54.5, 0.025 * us, 0.275e-3 * us},
        {"prtc-b", MaskQuantity::Mtie, 54.5, kInf, 0.04 * us, 0},
        {"prtc-b", MaskQuantity::Tdev, 0, 100, 1 * ns, 0},
        {"prtc-b", MaskQuantity::Tdev, 100, 500, 0, 0.01 * ns},
        {"prtc-b", MaskQuantity::Tdev, 500, kInf, 5 * ns, 0},
    };
    return table;
}

std::vector<std::string_view> TelecomMaskNames()
{
    std::vector<std::string_view> out;
    for (const MaskSegment& s : TelecomMaskTable())
        if (out.empty() || out.back() != s.mask)
            out.push_back(s.mask);
    return out;
}

bool IsTelecomMask(std::string_view name)
{
    for (const MaskSegment& s : TelecomMaskTable())
        if (name == s.mask)
            return true;
    return false;
}

const char* MaskVerdictName(MaskVerdict v)
{
    switch (v) {
    case MaskVerdict::NoVerdict: return "";
    case MaskVerdict::Pass: return "pass";
    case MaskVerdict::Fail: return "fail";
    }
    return "";
}

std::span<const MaskSegment> MaskSegments(std::string_view mask, MaskQuantity q)
{
    const std::vector<MaskSegment>& table = TelecomMaskTable();
    size_t from = 0;
    while (from < table.size() && (table[from].quantity != q || mask != table[from].mask))
        ++from;
    size_t to = from;
    while (to < table.size() && table[to].quantity == q && mask == table[to].mask)
        ++to;
    return {table.data() + from, to - from};
}

bool MaskLimit(std::span<const MaskSegment> segments, double tau, double& limit)
{
    if (!(tau > 0) || !std::isfinite(tau))
        return false;
    for (size_t i = 0; i < segments.size(); ++i) {
        const MaskSegment& s = segments[i];
        if ((i == 0 ? tau >= s.tauFrom : tau > s.tauFrom) && tau <= s.tauTo) {
            limit = s.offset + s.slope * tau;
            return true;
        }
    }
    return false;
}

bool MaskLimit(std::string_view mask, MaskQuantity q, double tau, double& limit)
{
    return MaskLimit(MaskSegments(mask, q), tau, limit);
}

MaskVerdict CheckMask(std::string_view mask, MaskQuantity q, double tau, double value)
{
    double limit = 0;
    if (!std::isfinite(value) || !MaskLimit(mask, q, tau, limit))
        return MaskVerdict::NoVerdict;
    return value <= limit ? MaskVerdict::Pass : MaskVerdict::Fail;
}
