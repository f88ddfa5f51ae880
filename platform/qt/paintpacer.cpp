#include "platform/qt/paintpacer.h"

#include <QCoreApplication>
#include <QEvent>

PaintPacer::PaintPacer(int intervalMs)
    : m_interval(intervalMs)
{
    m_release.setSingleShot(true);
    connect(&m_release, &QTimer::timeout, this, &PaintPacer::releaseHeld);
    QCoreApplication::instance()->installEventFilter(this);
}

void PaintPacer::pump()
{
    // A search pumps every few microseconds; a run of the event loop costs more than that,
    // and input waits no longer than this either way.
    constexpr qint64 pumpIntervalNs = 1'000'000;
    if (m_sinceRun.isValid() && m_sinceRun.nsecsElapsed() < pumpIntervalNs)
        return;
    m_sinceRun.start();
    const bool nested = std::exchange(m_pumping, true);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    m_pumping = nested;
}

bool PaintPacer::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_pumping || event->type() != QEvent::UpdateRequest || !watched->isWidgetType())
        return false;
    if (!m_sincePaint.isValid() || m_sincePaint.hasExpired(m_interval)) {
        m_sincePaint.restart();
        return false;
    }
    // The window's repaint manager waits for this request before it asks again, so the
    // request itself is kept and delivered later.
    auto *widget = static_cast<QWidget *>(watched);
    if (!m_held.contains(widget))
        m_held.append(widget);
    if (!m_release.isActive())
        m_release.start(int(std::max<qint64>(1, m_interval - m_sincePaint.elapsed())));
    return true;
}

void PaintPacer::releaseHeld()
{
    const auto held = std::exchange(m_held, {});
    for (const QPointer<QWidget> &widget : held) {
        if (widget)
            QCoreApplication::postEvent(widget, new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
    }
}
