// "About Quorlan Monitor". Double-clicking the copyright line is the way
// into the diagnostics items without developer mode.
#pragma once
#include <QDialog>
#include <functional>

class QLabel;

class TForm_About : public QDialog {
    Q_OBJECT
public:
    explicit TForm_About(QWidget* parent = nullptr);
    QLabel* copyrightLabel() const { return m_copyright; }

signals:
    void copyrightDoubleClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* m_copyright;
};
