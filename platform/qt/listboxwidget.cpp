#include "platform/qt/listboxwidget.h"

#include "platform/twips.h"

ListBoxWidget::ListBoxWidget(QWidget *parent)
    : QListWidget(parent)
{
    setUniformItemSizes(true);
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
    addItems(m_items.mid(QListWidget::count()));
    scrollToBottom();
}

void ListBoxWidget::setTop(int twips)
{
    move(x(), Twips::toPixels(twips));
}
