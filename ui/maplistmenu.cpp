/*
 * Offers the map list's own ways to start a map. The constructor routes the list's context-menu
 * request to popUp and filters the list's key presses for Ctrl+Return. playWithOptionsOn hides the
 * main window around a modal PlayDialog, then keeps the accepted choices per game folder before it
 * starts the match.
 */
#include "ui/maplistmenu.h"

#include "core/maplauncher.h"
#include "platform/games/gamecatalog.h"
#include "platform/mapinfo/mapinfo.h"
#include "platform/qt/filelistview.h"
#include "platform/qt/qtplatform.h"
#include "platform/views.h"
#include "ui/downloadinstall.h"
#include "ui/matchmemory.h"
#include "ui/playdialog.h"

#include <QKeyEvent>
#include <QMenu>

namespace {

struct MenuRow
{
    const char *text;
    void (MapListMenu::*chosen)();
    // A row whose offered method returns false is left out of the menu for that opening.
    bool (MapListMenu::*offered)() const = nullptr; // always, where none
};

} // namespace

MapListMenu::MapListMenu(FileListView &list, MapLauncher &launcher, QtPlatform &platform, WindowOps &window, DownloadInstall &downloads,
                         std::function<void()> findMap)
    : QObject(&list)
    , m_list(list)
    , m_launcher(launcher)
    , m_platform(platform)
    , m_window(window)
    , m_downloads(downloads)
    , m_findMap(std::move(findMap))
{
    // The list is this object's parent, so the menu's connections and the key filter go away with
    // the list.
    m_list.setContextMenuPolicy(Qt::CustomContextMenu);
    connect(&m_list, &QWidget::customContextMenuRequested, this, &MapListMenu::popUp);
    m_list.installEventFilter(this);
}

// Ctrl+Return, on the main keyboard or the keypad, while the list has the keyboard.
bool MapListMenu::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != &m_list || event->type() != QEvent::KeyPress)
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    // The keypad modifier is masked off so that keypad Enter counts, while any other modifier
    // beside Ctrl, as in Ctrl+Shift+Return, passes the key on to the list.
    if (!enter || (key->modifiers() & ~Qt::KeypadModifier) != Qt::ControlModifier)
        return false;
    playWithOptions();
    return true;
}

void MapListMenu::play()
{
    m_launcher.launchSelectedMap(MapLauncher::EntryPoint::DoubleClick);
}

void MapListMenu::findMap()
{
    m_findMap();
}

void MapListMenu::removeDownload()
{
    m_downloads.offerRemoval(HostPath(m_list.selectedHostPath()));
}

bool MapListMenu::selectedWasInstalled() const
{
    return m_downloads.placerOf(HostPath(m_list.selectedHostPath())).has_value();
}

// Only on a map: the press that opens the menu has selected it.
void MapListMenu::popUp(const QPoint &position)
{
    static constexpr MenuRow rows[] = {
        {"Play", &MapListMenu::play},
        {"Play with Options\u2026", &MapListMenu::playWithOptions},
        {"Find Map\u2026", &MapListMenu::findMap},
        {"Remove\u2026", &MapListMenu::removeDownload, &MapListMenu::selectedWasInstalled},
    };
    // A right click on empty space below the rows opens no menu.
    if (!m_list.indexAt(position).isValid())
        return;
    QMenu menu(&m_list);
    menu.setObjectName(QStringLiteral("mapListMenu"));
    for (const MenuRow &row : rows) {
        if (!row.offered || (this->*row.offered)())
            connect(menu.addAction(QString::fromUtf8(row.text)), &QAction::triggered, this, row.chosen);
    }
    // exec blocks until an entry is chosen or the menu is dismissed; the menu lives on the stack,
    // so it and its actions are destroyed on return.
    menu.exec(m_list.viewport()->mapToGlobal(position));
}

void MapListMenu::playWithOptions()
{
    const QString mapFile = m_list.selectedName();
    if (mapFile.isEmpty()) {
        m_launcher.startMatch({}); // tells that no map is selected
        return;
    }
    playWithOptionsOn(mapFile, m_list.selectedHostPath());
}

void MapListMenu::playWithOptionsOn(const QString &mapFile, const QByteArray &hostPath)
{
    // With no installation to start, an empty game folder is the key under which choices are
    // recalled and kept.
    const Installation *game = m_platform.installationToStart();
    const HostPath gameFolder = game ? game->gameFolder : HostPath();
    MapInfo info = readMapInfoFile(hostPath, MapReading::WithImports);
    // The load check runs only when the file was readable or lists needs; otherwise loadProblem is
    // left as read.
    if (info.readable || !info.needs.isEmpty())
        info.loadProblem = m_platform.loadCheck()(hostPath, info.needs);

    m_window.hide();
    PlayDialog dialog(mapFile, info, m_platform.matchCatalog(), m_platform.installedBots());
    dialog.setChoices(MatchMemory::recalled(gameFolder));
    const bool accepted = dialog.exec() == QDialog::Accepted;
    // The window shows again whether the dialog was accepted or cancelled.
    m_window.show();
    if (!accepted)
        return;
    // Choices are kept only on acceptance, and before the match starts.
    MatchMemory::keep(gameFolder, dialog.choices());
    m_launcher.startMatchOn(mapFile, dialog.choices());
}
