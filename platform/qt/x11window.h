#pragma once

class QPointF;
class QWidget;

// Keeps a window off the task bar and the pager. The window manager forgets the state when
// the window is hidden, so this is called on every show, before the window is mapped.
void keepOffTaskbar(QWidget &window);

// Hands the window to the window manager's move loop as if its title bar had been pressed at
// pressGlobal, so that the point pressed stays under the pointer however far it has moved
// since. False where there is no X11 window manager that offers the move.
bool startWindowManagerMove(QWidget &window, const QPointF &pressGlobal);
