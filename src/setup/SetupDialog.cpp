#include "setup/SetupDialog.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShowEvent>
#include <QVBoxLayout>

#include "zelk/ZelkLink.h"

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
    bottom->addWidget(setupui::MakeCloseButton(this));
    top->addLayout(bottom);
    finish(top);
}

void SetupDialog::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (m_placed)
        return;
    m_placed = true;
    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

// A sunken line of `lines` lines (wrapped when more than one) that takes the
// width it is given, so that its text never resizes the window.
QLabel* SetupDialog::makeStatusLine(int lines)
{
    if (m_status)
        return m_status;
    m_status = setupui::MakeStatusLine(this, lines);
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

bool SetupDialog::canSend(ZelkLink& link)
{
    // A port lent to a replay takes what is sent and drops it.
    if (link.mainPort().open && link.mainPort().transport && !link.session().mainLent())
        return true;
    refuse("no port is open");
    return false;
}

namespace setupui {

QLabel* MakeStatusLine(const QWidget* fontSource, int lines)
{
    auto* l = new QLabel;
    l->setObjectName("Label_Status");
    l->setFrameShape(QFrame::StyledPanel);
    l->setFrameShadow(QFrame::Sunken);
    l->setWordWrap(lines > 1);
    l->setAlignment(Qt::AlignLeft | (lines > 1 ? Qt::AlignTop : Qt::AlignVCenter));
    l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    l->setFixedHeight(lines * fontSource->fontMetrics().lineSpacing() + 8);
    return l;
}


QLineEdit* MakeEdit(const QString& objectName, const QString& text, int width)
{
    auto* e = new QLineEdit(text);
    e->setObjectName(objectName);
    e->setFixedWidth(width);
    return e;
}

QPushButton* MakeButton(const QString& objectName, const QString& caption)
{
    auto* b = new QPushButton(caption);
    b->setObjectName(objectName);
    b->setAutoDefault(false);
    return b;
}

QRadioButton* MakeRadio(const QString& objectName, const QString& caption, bool checked)
{
    auto* r = new QRadioButton(caption);
    r->setObjectName(objectName);
    r->setChecked(checked);
    return r;
}

QCheckBox* MakeCheck(const QString& objectName, const QString& caption, bool checked)
{
    auto* c = new QCheckBox(caption);
    c->setObjectName(objectName);
    c->setChecked(checked);
    return c;
}

QGroupBox* MakeGroup(const QString& objectName, const QString& caption, const QString& hint)
{
    auto* g = new QGroupBox(caption);
    g->setObjectName(objectName);
    if (!hint.isEmpty())
        SetHint(g, hint);
    return g;
}

QHBoxLayout* OkCancelRow(QDialog* dialog, std::function<void()> ok)
{
    QPushButton* okButton = MakeButton("Button_OK", "OK");
    okButton->setDefault(true);
    QPushButton* cancel = MakeButton("Button_Cancel", "Cancel");
    QObject::connect(okButton, &QPushButton::clicked, dialog, std::move(ok));
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(okButton);
    row->addWidget(cancel);
    return row;
}

QPushButton* MakeCloseButton(QDialog* dialog)
{
    QPushButton* b = MakeButton("Button_Close", "Close");
    QObject::connect(b, &QPushButton::clicked, dialog, &QDialog::close);
    return b;
}

QGroupBox* RadioGroup(const QString& objectName, const QString& caption, std::initializer_list<QRadioButton*> buttons)
{
    QGroupBox* g = MakeGroup(objectName, caption);
    auto* v = new QVBoxLayout(g);
    for (QRadioButton* r : buttons)
        v->addWidget(r);
    v->addStretch(1);
    return g;
}

} // namespace setupui
