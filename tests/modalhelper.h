#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <functional>

// Runs an action on the next modal box or popup menu as soon as it opens.
inline void whenModalOpens(std::function<void(QWidget *)> action, bool popup = false)
{
    auto *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, action, popup] {
        QWidget *open = popup ? QApplication::activePopupWidget() : QApplication::activeModalWidget();
        if (!open)
            return;
        timer->stop();
        timer->deleteLater();
        action(open);
    });
    timer->start();
}
