#include "platform/files/directoryenumerator.h"
#include "platform/files/filesystem.h"
#include "platform/platformerror.h"
#include "platform/files/winpath.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>

namespace {

struct Drive
{
    Drive()
    {
        QDir(folder.path()).mkpath(QStringLiteral("Unreal/System"));
        QDir(folder.path()).mkpath(QStringLiteral("Unreal/Maps/Sub.dir"));
        QFile(folder.filePath(QStringLiteral("Unreal/Maps/DM-Test.unr"))).open(QIODevice::WriteOnly);
        QFile::link(folder.path(), folder.filePath(QStringLiteral("Unreal/Loop")));
        drives.setDrive(u'C', folder.path());
        drives.setDrive(u'D', folder.filePath(QStringLiteral("missing")));
    }

    QTemporaryDir folder;
    DriveTable drives;
};

} // namespace

// Any text as a path or a pattern: parsing and resolving either succeed or fail with the
// platform's error, and a resolved folder never lies outside its drive.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static Drive drive;
    static FileSystem fileSystem(drive.drives);
    static DirectoryEnumerator enumeration(fileSystem);

    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    static const WinPath known = parseWinPath(QStringLiteral("C:\\Unreal\\Maps\\Sub\\"));
    WinPath extended = known;
    if (extendWinPath(extended, text)) {
        // Reading only the new part must give what reading the whole text gives.
        const WinPath whole = parseWinPath(text);
        if (extended.components != whole.components || extended.drive != whole.drive)
            std::abort();
    } else if (extended.components != known.components) {
        std::abort(); // left as it was
    }
    try {
        const WinPath path = parseWinPath(text);
        const WinPath again = parseWinPath(path.text(path.drive));
        if (again.components != path.components || again.drive != path.drive)
            std::abort();
        if (const auto host = fileSystem.hostFolder(path); host && path.drive == u'C'
            && !host->text().startsWith(drive.folder.path()))
            std::abort();
    } catch (const PlatformError &) {
    }
    try {
        for (QString name = enumeration.firstEntry(text, size % 2 ? Enumeration::Directory : Enumeration::Normal); !name.isEmpty();
             name = enumeration.nextEntry()) {
        }
    } catch (const PlatformError &) {
    }
    return 0;
}
