// "Position Offset": the initial position read from the position file, and
// offsets north, east and up in metres, applied on OK before the position
// is uploaded to the indoor clock.
#pragma once
#include <QDialog>

#include "indoorclock/AidingValues.h"

class Prompter;
class QLineEdit;

class TForm_PositionOffset : public QDialog {
    Q_OBJECT
public:
    explicit TForm_PositionOffset(Prompter& prompter, QWidget* parent = nullptr);

    // InitialPosition: shown at FormShow, replaced by the shifted one on OK.
    GeodeticPosition position;

    void FormShow();
    // Accepts with the shifted position; an entry that is not a number says
    // "Invalid Entry" and keeps the dialog open, so nothing is uploaded.
    void Button_OKClick();

    QLineEdit* Edit_Lat;
    QLineEdit* Edit_Lon;
    QLineEdit* Edit_Alt;
    QLineEdit* Edit_LatOffset;
    QLineEdit* Edit_LonOffset;
    QLineEdit* Edit_AltOffset;

protected:
    void showEvent(QShowEvent* e) override;

private:
    Prompter& m_prompter;
};
