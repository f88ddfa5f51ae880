/*
 * Builds the never-shown form that owns the popup options menu. The constructor turns each row of
 * menuTable into an action on the menu, in table order, and each action's trigger emits chosen
 * with that row's command, so the menu's user learns every choice through one signal.
 */
#include "ui/form2.h"

#include "platform/twips.h"

#include <QMenu>
#include <QMouseEvent>

namespace {

// Entries are chosen with the left button; a release of another button passes over them.
class LeftButtonMenu : public QMenu
{
public:
    using QMenu::QMenu;

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // A release of any other button skips the base handler, so no entry is chosen by it.
        if (event->button() == Qt::LeftButton)
            QMenu::mouseReleaseEvent(event);
    }
};

} // namespace

Form2::Form2()
    : m_menu(std::make_unique<LeftButtonMenu>(QStringLiteral("FormYAY")))
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("Form2"));
    setGeometry(Twips::toPixels(165), Twips::toPixels(690), Twips::toPixels(1380), Twips::toPixels(150));
    m_menu->setObjectName(QStringLiteral("mnuFormYAY"));
    for (const MenuEntry &entry : menuTable) {
        // Separator rows still get the row's object name and a connection, so each table row has a
        // named action.
        QAction *action = entry.caption == std::string_view("-") ? m_menu->addSeparator()
                                                                  : m_menu->addAction(QString::fromUtf8(entry.caption));
        action->setObjectName(QString::fromLatin1(entry.name));
        const MenuCommand command = entry.command;
        connect(action, &QAction::triggered, this, [this, command] { emit chosen(command); });
    }
}

Form2::~Form2() = default;
