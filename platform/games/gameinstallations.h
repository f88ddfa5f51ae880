#pragma once

#include "platform/games/installations.h"

#include <QMutex>
#include <QSet>
#include <deque>
#include <memory>

class DriveTable;

// The one answer to "which installation is this?": the installations found, the one the
// program opens on, and the one that holds a folder or a map. Made once from the finder; the
// launcher, the load check, the dialog, installs, the map menus and every command-line route
// ask it. Copies share what they learn of game folders found by their layout, and may be asked
// from any thread.
class GameInstallations
{
public:
    GameInstallations();
    // The installations found, and which of them the program opens on (-1: none).
    GameInstallations(QList<Installation> found, int startUp);
    // The installations found, opening on the first whose maps the drives reach (those in the
    // drives' own prefix first), else the one in that prefix.
    static GameInstallations withDrives(QList<Installation> found, const DriveTable &drives);
    // The finder's installations, with the drives of the prefix that holds the game.
    static GameInstallations ofProcess(const HostEnvironment &environment);

    const QList<Installation> &all() const { return m_found; }
    const Installation *startUp() const;
    // The installation whose game folder holds the path, by real path (links resolved), the
    // longest game folder first. A folder laid out as the game's (its System folder with the
    // game's program or settings file, and Maps) up to three levels above the path's folder is
    // one too, started through the drives' Wine prefix when it lies in it. Nothing when none.
    const Installation *holding(const HostPath &path) const;
    // The installation holding the folder shown, else the one the program opens on.
    const Installation *forShownFolder(const HostPath &shown) const;
    // The Wine prefix whose drives the program uses; empty for none.
    const HostPath &winePrefix() const { return m_winePrefix; }

private:
    struct Found
    {
        HostPath realFolder;
        int index;                    // of the installations found; -1 for one learned
        const Installation *learned;  // found by its layout
    };
    struct Learned
    {
        QMutex mutex;
        std::deque<Installation> byLayout; // kept where they are: callers hold their addresses
        QList<Found> folders;              // every game folder known, the longest first
        QSet<HostPath> noGame;             // folders looked at that are no game folder
    };
    const Installation *byLayoutAbove(const HostPath &realFolder) const;
    // The installation laid out at the folder, learned once; nothing for no game folder.
    const Installation *laidOutAt(const HostPath &folder) const;
    const Installation *of(const Found &found) const { return found.index >= 0 ? &m_found[found.index] : found.learned; }

    QList<Installation> m_found;
    int m_startUp = -1;
    HostPath m_winePrefix;
    std::shared_ptr<Learned> m_learned;
};
