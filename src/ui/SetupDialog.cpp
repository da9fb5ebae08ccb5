#include "ui/SetupDialog.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>


SetupDialog::SetupDialog(const QString& objectName, const QString& caption, QWidget* parent) : QDialog(parent)
{
    setObjectName(objectName);
    setWindowTitle(caption);
    setModal(false);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
}

void SetupDialog::finish(QLayout* layout)
{
    layout->setSizeConstraint(QLayout::SetFixedSize);
    setLayout(layout);
}

void SetupDialog::finishWithClose(std::initializer_list<QObject*> items, std::initializer_list<QWidget*> leftButtons)
{
    auto* top = new QVBoxLayout;
    for (QObject* item : items) {
        if (auto* w = qobject_cast<QWidget*>(item))
            top->addWidget(w);
        else if (auto* l = qobject_cast<QLayout*>(item))
            top->addLayout(l);
    }
    auto* bottom = new QHBoxLayout;
    for (QWidget* b : leftButtons)
        bottom->addWidget(b);
    bottom->addStretch(1);
    bottom->addWidget(MakeCloseButton(this));
    top->addLayout(bottom);
    finish(top);
}

// A sunken line of `lines` lines (wrapped when more than one) that takes the
// width it is given, so that its text never resizes the window.
QLabel* SetupDialog::makeStatusLine(int lines)
{
    if (m_status)
        return m_status;
    m_status = MakeStatusLine(this, lines);
    return m_status;
}

void SetupDialog::setStatus(const QString& text)
{
    if (m_status)
        m_status->setText(text);
}

void SetupDialog::refuse(const QString& why) { setStatus("Not sent: " + why); }

bool SetupDialog::refused(const std::string& why)
{
    refuse(QString::fromStdString(why));
    return false;
}

bool SetupDialog::readBox(const QLineEdit* box, const NumberField& field, double& value)
{
    std::string why;
    return ReadNumber(box->text().toStdString(), field, value, why) || refused(why);
}

bool SetupDialog::readBox(const QLineEdit* box, const NumberField& field, int64_t& value)
{
    std::string why;
    return ReadNumber(box->text().toStdString(), field, value, why) || refused(why);
}

bool SetupDialog::canSend(bool portTakesCommands)
{
    if (portTakesCommands)
        return true;
    refuse("no port is open");
    return false;
}
