// One meaning of a satellite's colour in every window that shows
// satellites (the main window's signal levels, the sky plot): used for
// fixes, rejected by the integrity check, tracked but not used. The
// selection report (0x6D) says which; each display shows the same legend.
#pragma once
#include <QColor>
#include <QString>

#include "zelk/reports/ReceiverState.h"

class QWidget;

struct SatelliteLook {
    SvMark mark;
    QColor color;
    const char* label;
};

// In legend order: used, rejected, tracked.
constexpr int kSatelliteLooks = 3;
const SatelliteLook& SatelliteLookAt(int index);
QColor SatelliteColor(SvMark mark);

// A row of the legend's swatches (Swatch_Used, Swatch_Rejected,
// Swatch_Tracked) with their labels.
QWidget* MakeSatelliteLegend(const QString& objectName, QWidget* parent);
