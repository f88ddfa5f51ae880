#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

// Paces painting while the event pump runs between subfolders of a search: input and every
// other event go through at once, but a window repaints at most once per interval. Requests
// held back are handed on when the interval is over. Outside the pump nothing is held back.
class PaintPacer : public QObject
{
public:
    explicit PaintPacer(int intervalMs);

    // Runs the pending events of the application with painting paced, unless it ran them
    // less than a millisecond ago.
    void pump();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void releaseHeld();

    const int m_interval;
    bool m_pumping = false;
    QElapsedTimer m_sincePaint;
    QElapsedTimer m_sinceRun;
    QTimer m_release;
    QList<QPointer<QWidget>> m_held;
};
