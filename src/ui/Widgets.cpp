#include "ui/Widgets.h"

#include "ui/WindowManners.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QTextCursor>
#include <algorithm>

TShape::TShape(const QString& objectName, QWidget* parent, Kind kind) : QWidget(parent), m_kind(kind)
{
    setObjectName(objectName);
    setMinimumSize(12, 12);
}

void TShape::setBrushColor(const QColor& c)
{
    if (c == m_color)
        return;
    m_color = c;
    update();
}

void TShape::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(m_color);
    const int d = std::min(width(), height()) - 2;
    const QRect r((width() - d) / 2, (height() - d) / 2, d, d);
    if (m_kind == Kind::Circle)
        p.drawEllipse(r);
    else
        p.drawRect(rect().adjusted(1, 1, -2, -2));
}

void TShape::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        emit clicked();
    QWidget::mousePressEvent(e);
}

TPanel::TPanel(const QString& objectName, QWidget* parent, const QString& text) : QLabel(text, parent)
{
    setObjectName(objectName);
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setAlignment(Qt::AlignCenter);
    setMargin(1);
    setAutoFillBackground(true);
}

void TPanel::setColor(const QColor& c)
{
    if (c == m_color)
        return;
    m_color = c;
    QPalette pal = palette();
    if (c.isValid())
        pal.setColor(QPalette::Window, c);
    else
        pal = QPalette();
    setPalette(pal);
}

void TPanel::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        emit clicked();
    QLabel::mousePressEvent(e);
}

void TPanel::mouseDoubleClickEvent(QMouseEvent* e)
{
    emit doubleClicked();
    QLabel::mouseDoubleClickEvent(e);
}

void SetTag(QWidget* w, int tag) { w->setProperty("tag", tag); }

int Tag(const QWidget* w)
{
    const QVariant v = w->property("tag");
    return v.isValid() ? v.toInt() : 0;
}

void ClearTaggedWidgets(QWidget* root, int group)
{
    // Only the components of `root`'s own window: windows it owns keep theirs.
    const QWidget* window = root->window();
    auto matches = [group, window](const QWidget* w) {
        if (w->window() != window)
            return false;
        const int t = Tag(w);
        return group == 10 ? t > 0 : t == group;
    };
    for (TPanel* p : root->findChildren<TPanel*>()) {
        if (matches(p)) {
            p->setText("?");
            p->setColor(Colors::White);
        }
    }
    for (TShape* s : root->findChildren<TShape*>())
        if (matches(s))
            s->setBrushColor(Colors::Gray);
}

QPlainTextEdit* MakeMemo(const QString& objectName, QWidget* parent, int maxLines)
{
    auto* m = new QPlainTextEdit(parent);
    m->setObjectName(objectName);
    m->setReadOnly(true);
    m->setMaximumBlockCount(maxLines);
    m->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont f("Monospace");
    f.setStyleHint(QFont::TypeWriter);
    m->setFont(f);
    return m;
}

void AppendToMemo(QPlainTextEdit* memo, const QString& text)
{
    QTextCursor c(memo->document());
    c.movePosition(QTextCursor::End);
    c.insertText(text);
    memo->verticalScrollBar()->setValue(memo->verticalScrollBar()->maximum());
}

void PresentWindow(QWidget* w)
{
    PrepareWindow(w);
    w->show();
    w->raise();
    w->activateWindow();
}

void SetHint(QWidget* w, const QString& hint)
{
    w->setToolTip(hint);
    w->setStatusTip(hint);
}

namespace {
// The frame a window manager adds around a window that has not been shown
// yet, when it cannot be asked: a title bar and a thin border.
constexpr int kAssumedTitleBar = 32;
constexpr int kAssumedBorder = 4;
} // namespace

void FitWindowToScreen(QWidget* window)
{
    QScreen* screen = window->screen();
    if (!screen)
        return;
    const QRect room = screen->availableGeometry();
    const QRect inner = window->geometry();
    const QRect outer = window->frameGeometry();
    QMargins frame(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                   outer.bottom() - inner.bottom());
    if (frame.isNull())
        frame = QMargins(kAssumedBorder, kAssumedTitleBar, kAssumedBorder, kAssumedBorder);
    const QSize most(room.width() - frame.left() - frame.right(), room.height() - frame.top() - frame.bottom());
    const QSize size = window->size().boundedTo(most).expandedTo(window->minimumSize());
    if (size != window->size())
        window->resize(size);
    // A window the system places itself lands on the screen; one that was
    // placed by a move is kept on it.
    if (!window->testAttribute(Qt::WA_Moved))
        return;
    const QSize whole = size.grownBy(frame);
    QPoint at = window->pos();
    at.setX(std::clamp(at.x(), room.left(), std::max(room.left(), room.right() + 1 - whole.width())));
    at.setY(std::clamp(at.y(), room.top(), std::max(room.top(), room.bottom() + 1 - whole.height())));
    if (at != window->pos())
        window->move(at);
}
