#include "display/PanelParts.h"

#include <QFontMetrics>
#include <QGridLayout>

TPanel* MakeValuePanel(const QString& objectName, int tag, const QString& widest, QWidget* parent)
{
    auto* p = new TPanel(objectName, parent);
    SetTag(p, tag);
    p->setColor(Colors::White);
    const QFontMetrics fm(p->font());
    p->setMinimumWidth(fm.horizontalAdvance(widest) + 2 * p->frameWidth() + 10);
    p->setMinimumHeight(fm.height() + 2 * p->frameWidth() + 4);
    p->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return p;
}

TShape* MakeStatusShape(const QString& objectName, int tag, QWidget* parent)
{
    auto* s = new TShape(objectName, parent);
    SetTag(s, tag);
    s->setFixedSize(16, 16);
    return s;
}

QLabel* MakeRowLabel(const QString& text, QWidget* parent, const QString& objectName)
{
    auto* l = new QLabel(text, parent);
    if (!objectName.isEmpty())
        l->setObjectName(objectName);
    l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return l;
}


void AddValueRow(QGridLayout* grid, int row, QLabel* label, QWidget* panel, QLabel* unit)
{
    grid->addWidget(label, row, 0);
    grid->addWidget(panel, row, 1);
    if (unit)
        grid->addWidget(unit, row, 2);
}
