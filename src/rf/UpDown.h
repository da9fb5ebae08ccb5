// An up-down control beside an edit: two arrow buttons (and the Up/Down keys
// in the edit) step the number in the edit by an increment, kept within a
// range. The edit stays the control that holds the value: what the user
// types there is what counts, the buttons only rewrite its text.
#pragma once
#include <QWidget>

class QLineEdit;
class QToolButton;

class TUpDown : public QWidget {
    Q_OBJECT
public:
    TUpDown(const QString& objectName, QLineEdit* associate, int minimum, int maximum, int increment = 1,
            QWidget* parent = nullptr);

    // The edit's number, or the nearest end of the range when it holds none.
    int position() const;
    void setPosition(int value);
    // Moves by `steps` increments (negative: down), within the range.
    void stepBy(int steps);
    int minimum() const { return m_min; }
    int maximum() const { return m_max; }
    int increment() const { return m_increment; }

signals:
    void positionChanged(int position);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QLineEdit* m_edit;
    QToolButton* m_up;
    QToolButton* m_down;
    int m_min, m_max, m_increment;
};
