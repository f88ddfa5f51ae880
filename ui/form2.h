#pragma once

#include <QWidget>
#include <array>
#include <memory>

class QMenu;

enum class MenuCommand { None, About, WebLink, Thanks, NewDirectory, StartLevel, Exit };

struct MenuEntry
{
    const char *name;
    const char *caption; // "-" is a separator
    MenuCommand command;
};

inline constexpr std::array<MenuEntry, 8> menuTable{{
    {"mnuAbout", "About", MenuCommand::About},
    {"mnuSpace", "-", MenuCommand::None},
    {"mnuLinkBrackenfold", "Link To Brackenfold", MenuCommand::WebLink},
    {"mnuMyNotes", "Quillon's Notes", MenuCommand::Thanks},
    {"nmuSpacer2", "-", MenuCommand::None},
    {"mnuNewDirectory", "New Directory", MenuCommand::NewDirectory},
    {"mnuStartLevel", "Start This Level (DblClick)", MenuCommand::StartLevel},
    {"mnuExit", "Exit ?", MenuCommand::Exit},
}};

// Never shown: it only owns the popup options menu.
class Form2 : public QWidget
{
    Q_OBJECT
public:
    Form2();
    ~Form2() override;

    QMenu *mnuFormYAY() const { return m_menu.get(); }

signals:
    void chosen(MenuCommand command);

private:
    // A window of its own, not a child of this never-shown form: a screen reader finds only
    // the windows of shown forms.
    std::unique_ptr<QMenu> m_menu;
};
