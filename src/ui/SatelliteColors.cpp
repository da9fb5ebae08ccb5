#include "ui/SatelliteColors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <algorithm>

#include "ui/Widgets.h"

namespace {
const SatelliteLook kLooks[kSatelliteLooks] = {
    {SvMark::Used, Colors::Lime, "used for fixes"},
    {SvMark::Rejected, Colors::Yellow, "rejected (TRAIM)"},
    {SvMark::None, Colors::White, "tracked, not used"},
};

const char* SwatchName(SvMark mark)
{
    switch (mark) {
    case SvMark::Used: return "Swatch_Used";
    case SvMark::Rejected: return "Swatch_Rejected";
    default: return "Swatch_Tracked";
    }
}
} // namespace

const SatelliteLook& SatelliteLookAt(int index) { return kLooks[std::clamp(index, 0, kSatelliteLooks - 1)]; }

QColor SatelliteColor(SvMark mark)
{
    for (const SatelliteLook& l : kLooks)
        if (l.mark == mark)
            return l.color;
    return kLooks[kSatelliteLooks - 1].color;
}

QWidget* MakeSatelliteLegend(const QString& objectName, QWidget* parent)
{
    auto* legend = new QWidget(parent);
    legend->setObjectName(objectName);
    auto* row = new QHBoxLayout(legend);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    const int side = legend->fontMetrics().height() - 2;
    for (const SatelliteLook& l : kLooks) {
        auto* swatch = new TPanel(SwatchName(l.mark), legend);
        swatch->setFixedSize(side, side);
        swatch->setColor(l.color);
        row->addWidget(swatch);
        row->addWidget(new QLabel(l.label, legend));
        row->addSpacing(8);
    }
    row->addStretch(1);
    return legend;
}
