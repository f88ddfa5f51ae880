#include "listboxwidget.h"

#include "twips.h"

void ListBoxWidget::addItem(const QString &text)
{
    QListWidget::addItem(text);
    scrollToBottom();
}

QString ListBoxWidget::item(int index) const
{
    const QListWidgetItem *found = QListWidget::item(index);
    return found ? found->text() : QString();
}

void ListBoxWidget::setTop(int twips)
{
    move(x(), Twips::toPixels(twips));
}
