/*
 * Pins, centres and drags top-level windows. A WindowDragger filters its window's mouse events and
 * records each press. DragForm pumps the platform's events, then arms the dragger. The first move
 * with that button held hands the window to the window manager, or moves it by hand from the press
 * offset, until release.
 */
#include "ui/placement.h"

#include "platform/platform.h"
#include "platform/twips.h"
#include "platform/qt/x11window.h"

#include <QMouseEvent>
#include <QWidget>

int MakeTopmost(QWidget &form)
{
    form.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    return 1;
}

QPointF centredPosition(const ScreenMetrics &screen, QSizeF windowTwips)
{
    // A 15360 by 11520 twip screen and a 4800 by 3600 window give (5280, 3960).
    return {(screen.widthTwips - windowTwips.width()) / 2, (screen.heightTwips - windowTwips.height()) / 2};
}

void CenterForm(QWidget &form, const ScreenMetrics &screen)
{
    // Uses the frame's outer size, which matches where move() places a top-level window.
    const QSizeF size(Twips::fromPixels(form.frameGeometry().width()), Twips::fromPixels(form.frameGeometry().height()));
    const QPointF place = centredPosition(screen, size);
    form.move(Twips::toPixels(place.x()), Twips::toPixels(place.y()));
}

int DragForm(WindowDragger &dragger, Platform &platform)
{
    platform.pumpEvents();
    return dragger.start() ? 1 : 0;
}

WindowDragger::WindowDragger(QWidget &window)
    : QObject(&window)
    , m_window(window)
{
    window.installEventFilter(this);
}

bool WindowDragger::start()
{
    // With no press since the last release, there is nothing to follow.
    if (m_button == Qt::NoButton)
        return false;
    m_state = State::Armed;
    return true;
}

bool WindowDragger::eventFilter(QObject *, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto *press = static_cast<QMouseEvent *>(event);
        m_button = press->button();
        m_pressGlobal = press->globalPosition();
        m_windowAtPress = m_window.pos();
        // A new press cancels any earlier arming, so start() must follow it.
        m_state = State::Idle;
        break;
    }
    case QEvent::MouseMove: {
        const auto *move = static_cast<QMouseEvent *>(event);
        follow(move->globalPosition(), move->buttons());
        break;
    }
    case QEvent::MouseButtonRelease:
        m_state = State::Idle;
        m_button = Qt::NoButton;
        break;
    default:
        break;
    }
    // The window still receives every mouse event.
    return false;
}

void WindowDragger::follow(QPointF globalPosition, Qt::MouseButtons buttons)
{
    if (m_state == State::Idle || !(buttons & m_button))
        return;
    if (m_state == State::Armed) {
        // Once BySystem, further moves are left to the window manager.
        const bool system = m_button == Qt::LeftButton && startWindowManagerMove(m_window, m_pressGlobal);
        m_state = system ? State::BySystem : State::ByHand;
    }
    if (m_state == State::ByHand)
        m_window.move(m_windowAtPress + (globalPosition - m_pressGlobal).toPoint());
}
