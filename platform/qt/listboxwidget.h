#pragma once

#include "platform/views.h"

#include <QListWidget>
#include <QTimer>

// The found-maps list. Items count from the moment they are added; the view shows them, the
// newest in sight, a moment later: laying the list out again for every one of thousands of
// items would cost far more than the search that finds them.
class ListBoxWidget : public QListWidget, public ListBox
{
public:
    explicit ListBoxWidget(QWidget *parent = nullptr);

    void addItem(const QString &text) override;
    int count() const override { return int(m_items.size()); }
    QString item(int index) const override { return m_items.value(index); }
    void setTop(int twips) override;

private:
    void showNewItems();

    QStringList m_items;
    QTimer m_showSoon;
};
