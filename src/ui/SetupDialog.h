// The base of the dialog windows (receiver setup, diagnostics, customer
// tools, ...): a modeless dialog of fixed size (placed beside its owner when
// first presented, ui/WindowManners.h) and its one status line (what was
// sent, what was refused and why, or that no port is open). The builders of
// its controls come with it.
#pragma once
#include <vector>

#include "ui/Controls.h"
#include "ui/Widgets.h"
#include "zelk/Subscription.h"
#include <QDialog>
#include <QString>
#include <cstdint>
#include <functional>
#include <initializer_list>

#include "platform/Text.h"

class QCheckBox;
class QObject;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLayout;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QWidget;

class SetupDialog : public QDialog {
    Q_OBJECT
public:
    explicit SetupDialog(const QString& objectName, const QString& caption, QWidget* parent = nullptr);

protected:
    // Installs the dialog's layout and fixes the window to its size.
    void finish(QLayout* layout);
    // Stacks the window's items (widgets or layouts) above a bottom row with
    // `leftButtons` on the left and Close on the right, then finishes.
    void finishWithClose(std::initializer_list<QObject*> items, std::initializer_list<QWidget*> leftButtons = {});

    // The window's subscriptions to the reports it shows; they end with it.
    std::vector<Subscription> m_routes;
    // The window's status line (Label_Status), made once; `lines` > 1 wraps.
    QLabel* makeStatusLine(int lines = 1);
    QLabel* statusLine() const { return m_status; }
    // Every action ends with one text here, so none stays from an earlier one.
    void setStatus(const QString& text);
    // "Not sent: <why>".
    void refuse(const QString& why);
    // Reads a box for its field: false, with the box named in the status
    // line, when its text is empty, no number or outside the field.
    bool readBox(const QLineEdit* box, const NumberField& field, double& value);
    bool readBox(const QLineEdit* box, const NumberField& field, int64_t& value);
    // Passes on `portTakesCommands` (MainPortTakesCommands of the link). The
    // transmit path drops packets for a closed port (and a replay's transport
    // drops them) without a word, so when false the status line says so instead of
    // claiming a send.
    bool canSend(bool portTakesCommands);

private:
    // Shows the refusal; always false.
    bool refused(const std::string& why);

    QLabel* m_status = nullptr;
};
