#pragma once

#include "platform/views.h"

#include <QLabel>

// A caption shows its text as it is: a folder named "R&amp;D" reads "R&amp;D".
class CaptionLabel : public QLabel, public Caption
{
public:
    explicit CaptionLabel(const QString &text, QWidget *parent = nullptr)
        : QLabel(text, parent)
    {
        setTextFormat(Qt::PlainText);
    }

    void setText(const QString &text) override { QLabel::setText(text); }
    QString text() const override { return QLabel::text(); }
};
