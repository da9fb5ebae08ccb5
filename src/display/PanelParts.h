// Building blocks of the main window's status panel: value panels sized for
// their widest text, row labels and hints.
#pragma once
#include <QLabel>
#include <QString>

#include "ui/Widgets.h"

class QGridLayout;

// A value panel (white, empty) with the clearing group `tag`, wide enough
// for `widest`.
TPanel* MakeValuePanel(const QString& objectName, int tag, const QString& widest, QWidget* parent);
// A shape for an alarm bit (grey until the first report) with clearing group `tag`.
TShape* MakeStatusShape(const QString& objectName, int tag, QWidget* parent);
// A row label of a form grid.
QLabel* MakeRowLabel(const QString& text, QWidget* parent, const QString& objectName = QString());
// Hints show as tool tip and in the main window's hint box.
// label | panel | unit (the unit label may be null) in row `row` of `grid`.
void AddValueRow(QGridLayout* grid, int row, QLabel* label, QWidget* panel, QLabel* unit = nullptr);
