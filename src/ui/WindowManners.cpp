#include "ui/WindowManners.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDialog>
#include <QGridLayout>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <algorithm>

#include "ui/Controls.h"

namespace {
constexpr const char* kPrepared = "windowPrepared";
// How far a window opened where another already stands is moved on.
constexpr int kCascade = 24;

// The vertical box the Close row goes under: the window's own, or the last
// column of a window laid out side by side.
QBoxLayout* BottomColumn(QLayout* layout)
{
    auto* box = qobject_cast<QBoxLayout*>(layout);
    if (!box)
        return nullptr;
    if (box->direction() == QBoxLayout::TopToBottom)
        return box;
    for (int i = box->count() - 1; i >= 0; --i)
        if (QLayout* inner = box->itemAt(i)->layout())
            return BottomColumn(inner);
    return nullptr;
}

void AddCloseButton(QWidget* window)
{
    QLayout* layout = window->layout();
    if (!layout)
        return;
    QPushButton* close = MakeButton("Button_Close", "Close");
    QObject::connect(close, &QPushButton::clicked, window, &QWidget::close);
    if (auto* grid = qobject_cast<QGridLayout*>(layout)) {
        grid->addWidget(close, grid->rowCount(), 0, 1, std::max(1, grid->columnCount()), Qt::AlignRight);
        return;
    }
    QBoxLayout* column = BottomColumn(layout);
    if (!column) {
        delete close;
        return;
    }
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(close);
    column->addLayout(row);
}

QMargins FrameOf(const QWidget* w)
{
    const QRect inner = w->geometry(), outer = w->frameGeometry();
    return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
            outer.bottom() - inner.bottom()};
}

QPoint KeptIn(QPoint at, const QSize& size, const QRect& room)
{
    at.setX(std::clamp(at.x(), room.left(), std::max(room.left(), room.right() + 1 - size.width())));
    at.setY(std::clamp(at.y(), room.top(), std::max(room.top(), room.bottom() + 1 - size.height())));
    return at;
}

// Beside the owning window, moved on past the program's windows that
// already stand there.
void PlaceFirstTime(QWidget* window)
{
    QWidget* owner = window->parentWidget() ? window->parentWidget()->window() : nullptr;
    if (!owner || !owner->isVisible())
        return;
    QScreen* screen = owner->screen();
    if (!screen)
        return;
    if (!window->testAttribute(Qt::WA_Resized))
        window->adjustSize();
    const QRect room = screen->availableGeometry();
    // Not shown yet, the window has no frame to ask about: its owner's is the best guess.
    const QSize outer = window->size().grownBy(FrameOf(owner));
    QPoint at = PlaceBeside(owner->frameGeometry(), outer, room);
    for (int tries = 0; tries < 16; ++tries) {
        bool taken = false;
        for (const QWidget* other : QApplication::topLevelWidgets())
            if (other != window && other->isVisible() && (other->frameGeometry().topLeft() - at).manhattanLength() < 4)
                taken = true;
        if (!taken)
            break;
        at = KeptIn(at + QPoint(kCascade, kCascade), outer, room);
    }
    window->move(at);
}
} // namespace

bool IsPreparedWindow(const QWidget* window) { return window->property(kPrepared).toBool(); }

QPushButton* WindowCloseButton(const QWidget* window)
{
    for (QPushButton* b : window->findChildren<QPushButton*>()) {
        if (b->window() != window)
            continue;
        const QString text = b->text().remove('&');
        if (b->objectName() == "Button_Close" || text == "Close" ||
            (text == "Cancel" && qobject_cast<const QDialog*>(window)))
            return b;
    }
    return nullptr;
}

QPoint PlaceBeside(const QRect& anchor, const QSize& size, const QRect& room, int gap)
{
    const QPoint candidates[] = {
        {anchor.right() + 1 + gap, anchor.top()},
        {anchor.left() - gap - size.width(), anchor.top()},
        {anchor.left(), anchor.bottom() + 1 + gap},
        {anchor.left(), anchor.top() - gap - size.height()},
    };
    // The first side where it fits whole, moved along that side to stay on the screen.
    for (const QPoint& c : candidates) {
        const QPoint kept = KeptIn(c, size, room);
        const QRect r(kept, size);
        if (room.contains(r) && !r.intersects(anchor))
            return kept;
    }
    QPoint best = KeptIn(candidates[0], size, room);
    qint64 least = -1;
    for (const QPoint& c : candidates) {
        const QPoint kept = KeptIn(c, size, room);
        const QRect covered = QRect(kept, size).intersected(anchor);
        const qint64 area = qint64(covered.width()) * covered.height();
        if (least < 0 || area < least) {
            least = area;
            best = kept;
        }
    }
    return best;
}

void PrepareWindow(QWidget* window)
{
    if (window->property(kPrepared).toBool())
        return;
    window->setProperty(kPrepared, true);
    // A dialog closes on Esc by itself (as Cancel does); other windows are told.
    if (!qobject_cast<QDialog*>(window)) {
        auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), window);
        esc->setObjectName("Shortcut_Close");
        esc->setContext(Qt::WindowShortcut);
        QObject::connect(esc, &QShortcut::activated, window, &QWidget::close);
    }
    if (!WindowCloseButton(window))
        AddCloseButton(window);
    // Placed already: a window shown before is where it was left, one moved
    // by its own code stays where that put it.
    if (!window->testAttribute(Qt::WA_Moved) && !window->testAttribute(Qt::WA_WState_ExplicitShowHide))
        PlaceFirstTime(window);
}
