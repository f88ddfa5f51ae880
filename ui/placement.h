#pragma once

#include <QObject>
#include <QPointF>
#include <QSizeF>

class Platform;
class QWidget;
struct ScreenMetrics;

// Puts the window into the top-most band, without moving or resizing it. Returns 1.
int MakeTopmost(QWidget &form);

// Where a window of the given size in twips stands in the middle of the screen, in twips:
// floating point, not clamped, a half twip passed on.
QPointF centredPosition(const ScreenMetrics &screen, QSizeF windowTwips);
void CenterForm(QWidget &form, const ScreenMetrics &screen);

class WindowDragger;

// Hands the window to the window manager's move loop (through its dragger), which moves it
// with the mouse until the button is released. Returns 1 when a drag was started.
int DragForm(WindowDragger &dragger, Platform &platform);

// Follows the mouse for a window being dragged. The system move is started on the first
// move with the button held (starting it on the press races with a quick release) and
// follows the left button only; for the other buttons, or where the window manager refuses,
// the window is moved by hand.
class WindowDragger : public QObject
{
    Q_OBJECT
public:
    explicit WindowDragger(QWidget &window);

    bool isDragging() const { return m_state != State::Idle; }
    // Starts following the mouse from the last press on the window.
    bool start();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class State { Idle, Armed, ByHand, BySystem };

    void follow(QPointF globalPosition, Qt::MouseButtons buttons);

    QWidget &m_window;
    State m_state = State::Idle;
    Qt::MouseButton m_button = Qt::NoButton;
    QPointF m_pressGlobal;
    QPoint m_windowAtPress;
};
