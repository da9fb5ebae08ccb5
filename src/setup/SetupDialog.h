// What the receiver setup windows share: a modeless dialog of fixed size,
// centred on the screen when first shown, and small builders for its
// labelled controls.
#pragma once
#include <vector>

#include "ui/Widgets.h"
#include "zelk/Subscription.h"
#include <QDialog>
#include <QString>
#include <functional>
#include <initializer_list>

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
    void showEvent(QShowEvent* e) override;

    // The window's subscriptions to the reports it shows; they end with it.
    std::vector<Subscription> m_routes;

private:
    bool m_placed = false;
};

namespace setupui {
using ::SetHint;
QLineEdit* MakeEdit(const QString& objectName, const QString& text = QString(), int width = 90);
QPushButton* MakeButton(const QString& objectName, const QString& caption);
QRadioButton* MakeRadio(const QString& objectName, const QString& caption, bool checked = false);
QCheckBox* MakeCheck(const QString& objectName, const QString& caption, bool checked = false);
QGroupBox* MakeGroup(const QString& objectName, const QString& caption, const QString& hint = QString());
// "OK" (Button_OK, the default button, running `ok`) and "Cancel"
// (Button_Cancel, rejecting the dialog) at the right of a row.
QHBoxLayout* OkCancelRow(QDialog* dialog, std::function<void()> ok);
// The common Close button (Button_Close) wired to close the dialog.
QPushButton* MakeCloseButton(QDialog* dialog);
// A sunken status line (Label_Status) of `lines` lines (wrapped when more
// than one) that takes the width it is given, so that its text never
// resizes the window.
QLabel* MakeStatusLine(const QWidget* fontSource, int lines = 1);
// A group box holding two or three exclusive radio buttons in a column.
QGroupBox* RadioGroup(const QString& objectName, const QString& caption, std::initializer_list<QRadioButton*> buttons);
} // namespace setupui
