#pragma once

#include "platform/views.h"

#include <QListView>
#include <QTimer>

class QStringListModel;

// The found-maps list. Items count from the moment they are added; the view shows them, the
// newest in sight, a moment later: laying the list out again for every one of thousands of
// items would cost far more than the search that finds them. The rows on screen are a model
// of the view's own, apart from the items the program reads.
class ListBoxWidget : public QListView, public ListBox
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
    QStringListModel *m_shown;
    QTimer m_showSoon;
};
