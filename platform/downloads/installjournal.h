#pragma once

#include "platform/files/descriptor.h"
#include "platform/files/hostpath.h"

#include <QSet>
#include <functional>
#include <optional>
#include <QStringList>

// What an install has put in the player's folders, written down as it goes, so that an install
// cut short (the process killed, the machine stopped) is taken back by the next: each new file
// under its temporary name with the name it goes to, and each folder made. A removal of a
// download keeps its journal the same way: each file moved aside, and whether it was kept. The file of an
// unfinished install stays in the journals' folder, locked while its process lives. Before its
// first file is renamed into place, the journal is on the disk.
class InstallJournal
{
public:
    // A journal of its own in the folder, made when needed; without one (the folder cannot be
    // made) the install goes on unjournalled.
    explicit InstallJournal(HostPath folder);
    ~InstallJournal();
    InstallJournal(const InstallJournal &) = delete;
    InstallJournal &operator=(const InstallJournal &) = delete;

    void temporaryMade(const HostPath &temporary, const HostPath &destination);
    void folderMade(const HostPath &folder);
    // A file of the player's moved aside to be removed: put back unless the removal was kept.
    void movedAside(const HostPath &aside, const HostPath &original);
    // The removal is kept: what was moved aside goes for good, whatever happens next.
    void removalKept();
    // Flushes what is written so far: the renames may begin.
    void beforePlacing();
    // The install ended, placed whole or taken back: its journal goes.
    void ended();

    // Takes back every install in the folder whose process has gone: the files it placed,
    // where they are still its own, its temporary files, the folders it made while empty.
    // Returns a line for each thing removed.
    static QStringList rollBackUnfinished(const HostPath &folder);
    // The temporary files of the installs that still run, this one's too: any other of an
    // install's pattern is left over.
    static QSet<QByteArray> runningTemporaries(const HostPath &folder);
    // Whether the name is of the pattern installs give their temporary files:
    // ".NAME.tarnwick-" and letters and digits.
    static bool isTemporaryName(QByteArrayView name);
    // $XDG_DATA_HOME/Tarnwick/journal, else ~/.local/share/Tarnwick/journal.
    static HostPath defaultFolder();

    // Takes the lock of the game folder's installs, held while the descriptor lives: one install
    // into a game folder at a time, by the window or the command line. While another holds it,
    // waits as long as keepWaiting() says, telling waiting() once. Nothing when it gave up; an
    // empty descriptor where no lock can be had (the journals' folder cannot be made), and the
    // install goes on.
    static std::optional<Descriptor> lockGameFolder(const HostPath &folder, const HostPath &gameFolder,
                                                    const std::function<bool()> &keepWaiting, const std::function<void()> &waiting);

private:
    bool open();
    void append(QByteArray record);

    HostPath m_folder;
    HostPath m_file;
    Descriptor m_fd;
    bool m_failed = false;
};
