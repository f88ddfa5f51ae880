#pragma once

#include "views.h"

#include <QLabel>

class CaptionLabel : public QLabel, public Caption
{
public:
    using QLabel::QLabel;

    void setText(const QString &text) override { QLabel::setText(text); }
    QString text() const override { return QLabel::text(); }
};
