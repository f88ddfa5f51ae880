#pragma once

class QWidget;

// Keeps a window off the task bar and the pager. The window manager forgets the state when
// the window is hidden, so this is called on every show, before the window is mapped.
void keepOffTaskbar(QWidget &window);
