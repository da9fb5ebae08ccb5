// "Initialize Time": the offset added to the PC's time before it is
// uploaded to the indoor clock. The dialog only holds the entries; the
// IndoorClock window reads them after OK.
#pragma once
#include <QDialog>

class QLineEdit;
class QRadioButton;

class TForm_TimeOffset : public QDialog {
    Q_OBJECT
public:
    explicit TForm_TimeOffset(QWidget* parent = nullptr);

    // The offset in seconds; false when an entry is not a number.
    bool offsetSeconds(double& out) const;

    QRadioButton* RadioButton_Pos;
    QRadioButton* RadioButton_Neg;
    QLineEdit* Edit_Days;
    QLineEdit* Edit_Mins;
    QLineEdit* Edit_Secs;
};
