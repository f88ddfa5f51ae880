#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <optional>

// Paces painting while the event pump runs between subfolders of a search: input and every
// other event go through at once, but a window repaints at most once per interval. Requests
// held back are handed on when the interval is over. Outside the pump nothing is held back.
class PaintPacer : public QObject
{
public:
    // Nanoseconds, steadily counting.
    using Clock = std::function<qint64()>;

    // Without a clock of its own, the system's steady clock.
    explicit PaintPacer(int intervalMs, Clock clock = {});

    // Runs the pending events of the application with painting paced, unless it ran them
    // less than a millisecond ago.
    void pump();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void releaseHeld();
    bool intervalPassed() const;

    const qint64 m_intervalNs;
    Clock m_clock;
    bool m_pumping = false;
    std::optional<qint64> m_lastPaint; // by the clock
    std::optional<qint64> m_lastRun;
    QTimer m_release;
    QList<QPointer<QWidget>> m_held;
};
