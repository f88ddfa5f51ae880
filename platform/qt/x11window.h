#pragma once

class QPointF;
class QWidget;

// Keeps a window off the task bar and the pager, asking the window manager once the window
// is mapped: a window manager may refuse the focus to a window that comes up already off the
// task bar. It forgets the state when the window is hidden, so this is called on every show,
// after the window has been asked to map.
void keepOffTaskbar(QWidget &window);

// Tells the window manager that the window can be moved and closed, and nothing more: no
// minimising (a window off the task bar would be hard to get back), maximising or full
// screen. Called before the window is mapped.
void declareMoveAndCloseOnly(QWidget &window);

// Hands the window to the window manager's move loop as if its title bar had been pressed at
// pressGlobal, so that the point pressed stays under the pointer however far it has moved
// since. False where there is no X11 window manager that offers the move.
bool startWindowManagerMove(QWidget &window, const QPointF &pressGlobal);
