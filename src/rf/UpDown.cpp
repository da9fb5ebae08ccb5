#include "rf/UpDown.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

TUpDown::TUpDown(const QString& objectName, QLineEdit* associate, int minimum, int maximum, int increment,
                 QWidget* parent)
    : QWidget(parent), m_edit(associate), m_min(minimum), m_max(maximum), m_increment(increment)
{
    setObjectName(objectName);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    m_up = new QToolButton;
    m_down = new QToolButton;
    for (QToolButton* b : {m_up, m_down}) {
        b->setArrowType(b == m_up ? Qt::UpArrow : Qt::DownArrow);
        b->setAutoRepeat(true);
        b->setFocusPolicy(Qt::NoFocus);
        b->setFixedSize(16, 11);
        v->addWidget(b);
    }
    setFixedSize(16, 22);
    connect(m_up, &QToolButton::clicked, this, [this] { stepBy(1); });
    connect(m_down, &QToolButton::clicked, this, [this] { stepBy(-1); });
    m_edit->installEventFilter(this);
}

int TUpDown::position() const
{
    bool ok = false;
    const int v = m_edit->text().trimmed().toInt(&ok);
    if (!ok)
        return m_min;
    return std::clamp(v, m_min, m_max);
}

void TUpDown::setPosition(int value)
{
    const int v = std::clamp(value, m_min, m_max);
    if (m_edit->text() != QString::number(v))
        m_edit->setText(QString::number(v));
    emit positionChanged(v);
}

void TUpDown::stepBy(int steps)
{
    const long long target = (long long)position() + (long long)steps * m_increment;
    setPosition(int(std::clamp<long long>(target, m_min, m_max)));
}

bool TUpDown::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == m_edit && e->type() == QEvent::KeyPress && isEnabled()) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            stepBy(key == Qt::Key_Up ? 1 : -1);
            return true;
        }
    }
    return QWidget::eventFilter(watched, e);
}
