// The "Signal Levels" group of the main window: up to twelve satellites as
// a row of number panels (coloured by the satellite selection) over a row of
// level panels, the count of satellites used for fixes and the legend of the
// colours (ui/SatelliteColors.h).
#pragma once
#include <QGroupBox>

#include "zelk/reports/ReceiverState.h"

class TPanel;

class SignalLevelGroup : public QGroupBox {
    Q_OBJECT
public:
    // Clearing group of every panel here.
    static constexpr int kTag = 3;

    explicit SignalLevelGroup(QWidget* parent = nullptr);
    // Shows one decoded 0x47 report (rows, levels, marks, used count).
    void showLevels(const SignalLevels& levels);

private:
    TPanel* m_sv[kLevelRows] = {};
    TPanel* m_level[kLevelRows] = {};
    TPanel* m_used = nullptr;
};
