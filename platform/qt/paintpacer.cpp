#include "platform/qt/paintpacer.h"

#include <QCoreApplication>
#include <QEvent>

PaintPacer::PaintPacer(int intervalMs, Clock clock)
    : m_intervalNs(qint64(intervalMs) * 1'000'000)
    , m_clock(std::move(clock))
{
    if (!m_clock) {
        m_clock = [steady = std::make_shared<QElapsedTimer>()] {
            if (!steady->isValid())
                steady->start();
            return steady->nsecsElapsed();
        };
    }
    m_release.setSingleShot(true);
    connect(&m_release, &QTimer::timeout, this, &PaintPacer::releaseHeld);
    QCoreApplication::instance()->installEventFilter(this);
}

void PaintPacer::pump()
{
    // A search pumps every few microseconds; a run of the event loop costs more than that,
    // and input waits no longer than this either way.
    constexpr qint64 pumpIntervalNs = 1'000'000;
    const qint64 now = m_clock();
    if (m_lastRun && now - *m_lastRun < pumpIntervalNs)
        return;
    m_lastRun = now;
    // Requests held back go as soon as their moment has come, without waiting for the timer.
    if (!m_held.isEmpty() && intervalPassed())
        releaseHeld();
    const bool nested = std::exchange(m_pumping, true);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    m_pumping = nested;
}

bool PaintPacer::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_pumping || event->type() != QEvent::UpdateRequest || !watched->isWidgetType())
        return false;
    if (intervalPassed()) {
        m_lastPaint = m_clock();
        return false;
    }
    // The window's repaint manager waits for this request before it asks again, so the
    // request itself is kept and delivered later.
    auto *widget = static_cast<QWidget *>(watched);
    if (!m_held.contains(widget))
        m_held.append(widget);
    if (!m_release.isActive())
        m_release.start(int(std::max<qint64>(1, (m_intervalNs - (m_clock() - *m_lastPaint)) / 1'000'000)));
    return true;
}

bool PaintPacer::intervalPassed() const
{
    return !m_lastPaint || m_clock() - *m_lastPaint >= m_intervalNs;
}

void PaintPacer::releaseHeld()
{
    const auto held = std::exchange(m_held, {});
    for (const QPointer<QWidget> &widget : held) {
        if (widget)
            QCoreApplication::postEvent(widget, new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
    }
}
