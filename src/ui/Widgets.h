// Small widgets and rules that every window shares: the filled indicator
// shape, the sunken text panel, the capped memo, and the tag rule by which
// the status display is cleared.
#pragma once
#include <string>
#include <QColor>
#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QWidget>

namespace Colors {
inline const QColor Lime{0x00, 0xFF, 0x00};
inline const QColor Yellow{0xFF, 0xFF, 0x00};
inline const QColor Red{0xFF, 0x00, 0x00};
inline const QColor Gray{0x80, 0x80, 0x80};
inline const QColor White{0xFF, 0xFF, 0xFF};
} // namespace Colors

// A filled circle or rectangle whose brush colour is its state.
class TShape : public QWidget {
    Q_OBJECT
public:
    enum class Kind { Circle, Rectangle };
    explicit TShape(const QString& objectName, QWidget* parent = nullptr, Kind kind = Kind::Circle);
    void setBrushColor(const QColor& c);
    QColor brushColor() const { return m_color; }
    QSize sizeHint() const override { return {16, 16}; }

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;

private:
    QColor m_color = Colors::Gray;
    Kind m_kind;
};

// A sunken text panel; its background colour is part of what it shows.
class TPanel : public QLabel {
    Q_OBJECT
public:
    explicit TPanel(const QString& objectName, QWidget* parent = nullptr, const QString& text = QString());
    void setColor(const QColor& c);
    QColor color() const { return m_color; }

signals:
    void clicked();
    void doubleClicked();

protected:
    void mousePressEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;

private:
    QColor m_color;
};

// Group number of a widget for ClearStatusDisplay: 0 = never cleared.
// Hints are tool tips and status tips (the main window shows status tips in its hint line).
void SetHint(QWidget* w, const QString& hint);
// Text of the model (UTF-8) for a widget.
inline QString Q(const std::string& s) { return QString::fromStdString(s); }

void SetTag(QWidget* w, int tag);
int Tag(const QWidget* w);

// Blanks the tagged widgets under `root`: panels whose tag equals `group`
// (or any positive tag when group is 10) get "?" on white, shapes turn grey.
void ClearTaggedWidgets(QWidget* root, int group);

// Shows a window, or brings it to the front when it is already shown. The
// first time, it gets Esc, a Close button and its place beside its owner
// (ui/WindowManners.h).
void PresentWindow(QWidget* w);

// Shrinks a window that would not fit the available area of its screen
// (task bars and docks left out, the frame counted) and moves one that was
// placed partly off it back on. Run as the window is shown.
void FitWindowToScreen(QWidget* window);

// A read-only memo that keeps at most `maxLines` lines.
QPlainTextEdit* MakeMemo(const QString& objectName, QWidget* parent, int maxLines = 300);
// Appends text at the end of the memo, without adding a line break of its own.
void AppendToMemo(QPlainTextEdit* memo, const QString& text);
