#pragma once

#include "views.h"

#include <QListWidget>

class ListBoxWidget : public QListWidget, public ListBox
{
public:
    using QListWidget::QListWidget;

    void addItem(const QString &text) override;
    int count() const override { return QListWidget::count(); }
    QString item(int index) const override;
    void setTop(int twips) override;
};
