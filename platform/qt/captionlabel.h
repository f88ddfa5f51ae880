#pragma once

#include "platform/views.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QTimer>

// A caption shows its text as it is: a folder named "R&amp;D" reads "R&amp;D".
//
// While captions are paced (during a search), a new text is readable through text() at once
// but reaches the label at most once per interval, the last one by a timer. A search changes
// its captions thousands of times a second; each change shown costs a layout, a repaint and,
// with a screen reader listening, a message to it.
class CaptionLabel : public QLabel, public Caption
{
public:
    explicit CaptionLabel(const QString &text, QWidget *parent = nullptr);
    ~CaptionLabel() override;

    void setText(const QString &text) override;
    QString text() const override { return m_text; }

    static constexpr int pacingIntervalMs = 50;
    // Paces every caption from the first begin to the matching last end (a search may start
    // another), which shows each caption's last text.
    static void beginPacing();
    static void endPacing();

private:
    void display(const QString &text);
    void showPending();

    QString m_text;
    QElapsedTimer m_sinceShown;
    QTimer m_pending;
};
