// What every window of the program does alike, set up the first time it is
// presented: Esc closes it, it has a Close button (one is added at its
// bottom right when its own layout has none), and it opens beside the
// window that owns it rather than at the screen's corner.
#pragma once
#include <QRect>

class QPushButton;
class QWidget;

// Esc, the Close button and the first placement, once per window; a window
// that was placed before (shown earlier, or moved by its own code) keeps
// its position.
void PrepareWindow(QWidget* window);

// Whether PrepareWindow has set the window up (it was presented).
bool IsPreparedWindow(const QWidget* window);

// The window's own button that closes it ("Close", or "Cancel" of a dialog
// that applies with OK); null when it has none.
QPushButton* WindowCloseButton(const QWidget* window);

// Where a window of outer size `size` goes beside `anchor` (both frames,
// screen coordinates) within `room`: right of it, else left, below or
// above; when none fits, the one that covers least of the anchor, kept in
// the room. Returns the top left corner of the frame.
QPoint PlaceBeside(const QRect& anchor, const QSize& size, const QRect& room, int gap = 8);
