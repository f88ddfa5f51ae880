/*
 * Appends each item to m_items at once and starts a 50 ms single-shot timer only when it is idle,
 * so the shown model catches up in one batch per interval.
 */
#include "platform/qt/listboxwidget.h"

#include "platform/twips.h"

#include <QStringListModel>

ListBoxWidget::ListBoxWidget(QWidget *parent)
    : QListView(parent)
    , m_shown(new QStringListModel(this))
{
    setModel(m_shown);
    setUniformItemSizes(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_showSoon.setSingleShot(true);
    m_showSoon.setInterval(50);
    connect(&m_showSoon, &QTimer::timeout, this, &ListBoxWidget::showNewItems);
}

void ListBoxWidget::addItem(const QString &text)
{
    m_items.append(text);
    if (!m_showSoon.isActive())
        m_showSoon.start();
}

void ListBoxWidget::showNewItems()
{
    const int shown = m_shown->rowCount();
    // Only the rows added since the last batch are inserted and filled, e.g. 3 rows shown and 10
    // items inserts rows 3 to 9.
    m_shown->insertRows(shown, int(m_items.size()) - shown);
    for (int row = shown; row < m_items.size(); ++row)
        m_shown->setData(m_shown->index(row), m_items[row]);
    scrollToBottom();
}

void ListBoxWidget::setTop(int twips)
{
    move(x(), Twips::toPixels(twips));
}
