// The "Events" window: the receiver's and the link's changes, newest first,
// with export to CSV.
#pragma once
#include <QWidget>
#include <cstdint>

class QLabel;
class QPushButton;
class QTableWidget;
class QTimer;
class Prompter;
class ReceiverEvents;
struct ReceiverEvent;

class TForm_Events : public QWidget {
    Q_OBJECT
public:
    TForm_Events(ReceiverEvents& events, Prompter& prompter, QWidget* parent = nullptr);
    ~TForm_Events() override;

    // Brings the table up to the list now (the window does so on its own,
    // at most a few times a second, while it is shown).
    void refresh();
    QTableWidget* table() const { return m_table; }

    void Button_ExportClick();
    void Button_ClearClick();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void insertRow(int row, const ReceiverEvent& e);

    ReceiverEvents& m_events;
    Prompter& m_prompter;
    int m_listener = 0;
    uint64_t m_shownTotal = 0;   // the number of the newest event in the table
    bool m_dirty = false;

    QTableWidget* m_table = nullptr;
    QLabel* m_status = nullptr;
    QPushButton* m_export = nullptr;
    QPushButton* m_clear = nullptr;
    QTimer* m_timer = nullptr;
};
