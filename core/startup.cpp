#include "core/startup.h"

#include "core/gametypes.h"
#include "core/mapsearch.h"
#include "core/module1.h"
#include "platform/platform.h"
#include "platform/platformerror.h"

namespace {

const QString mapsBelowDrive = QStringLiteral(":\\Unreal\\Maps");
const QString programBelowDrive = QStringLiteral(":\\Unreal\\System\\Unreal.exe");
const QString searchPattern = QStringLiteral("*.unr");
const QStringList searchedDrives{QStringLiteral("C:\\"), QStringLiteral("D:\\"), QStringLiteral("E:\\"),
                                 QStringLiteral("F:\\")};

const QString locationPrefix = QStringLiteral("Location of Maps: ");
const QString resolutionPrefix = QStringLiteral("Current Screen Resolution: ");
const QString countSuffix = QStringLiteral(" maps in this selection");

const QString drivePrompt = QStringLiteral(
    "I could not detect your Unreal folder on your drive ''C''root, please enter the drive on which "
    "your Unreal files are located. I.E. ''D'', ''E''");
const QString driveTitle = QStringLiteral("Locate Unreal Folder");
const QString notFoundQuestion = QStringLiteral(
    "I am sorry, but no Unreal Directory was found on this drive either, would you like this "
    "program to detect where your map files are stored for you?.");
const QString notFoundTitle = QStringLiteral("Unreal Not Found");
const QString noMapsMessage = QStringLiteral("Maybe you should install Unreal, no maps found!");
const QString noMapsTitle = QStringLiteral("DUH!!!!");
const QString missingFolderTitle = QStringLiteral("Map Folder Missing");

constexpr int listInView = 3240;
constexpr int listOutOfSight = 10000;

// The folder that holds a found map: "c:\games\maps\dm-x.unr" gives "c:\games\maps", and
// "c:\dm-x.unr" the root "c:\", written as the folder view writes it.
QString folderOf(const QString &file)
{
    const qsizetype separator = file.lastIndexOf(u'\\');
    return file.left(separator <= 2 ? 3 : separator);
}

// "C:\Unreal\Maps" gives "C:\Unreal"; a drive's root has nothing above it.
QString parentOf(const QString &folder)
{
    const qsizetype separator = folder.lastIndexOf(u'\\');
    return separator <= 2 ? folder.left(3) : folder.left(separator);
}

} // namespace

const QString StartUp::defaultProbe = QStringLiteral("C:\\unreal\\system\\unreal.exe");
const QString StartUp::defaultMapFolder = QStringLiteral("C:\\Unreal\\Maps");

StartUp::StartUp(Platform &platform, MapWindow window)
    : m_platform(platform)
    , m_window(window)
{
}

void StartUp::locateMaps()
{
    showResolution();
    if (FileExists(m_platform, defaultProbe) == Truth::True) {
        const QString folder = openGameMapFolder(defaultMapFolder);
        m_window.Label1.setText(locationPrefix + folder);
        showCount();
        return;
    }
    if (openInstalledGame() || tryTypedDrive())
        return;
    searchDrives();
    takeSearchResult();
}

// A game that a launcher or a native build keeps elsewhere opens as a typed drive would,
// with no question asked.
bool StartUp::openInstalledGame()
{
    const QString mapFolder = m_platform.installedMapFolder();
    if (mapFolder.isEmpty() || !folderExists(mapFolder))
        return false;
    const QString folder = openGameMapFolder(mapFolder);
    m_window.Label1.setText(locationPrefix + folder);
    showCount();
    return true;
}

// Asks for a drive until the game is found there or the user wants a search instead.
bool StartUp::tryTypedDrive()
{
    for (;;) {
        const QString answer = m_platform.askText(drivePrompt, driveTitle);
        if (FileExists(m_platform, answer + programBelowDrive) == Truth::True) {
            const QString folder = openGameMapFolder(answer + mapsBelowDrive);
            m_window.Label1.setText(locationPrefix + folder);
            showCount();
            return true;
        }
        if (m_platform.showMessage(notFoundQuestion, MessageStyle::YesNo, notFoundTitle) == Answer::Yes)
            return false;
    }
}

void StartUp::searchDrives()
{
    m_window.Form1.show();
    m_window.List1.setTop(listInView);
    m_platform.setPointer(Pointer::Hourglass);
    MapSearch search(m_platform, m_window.List1, m_window.Label1, m_window.Label2);
    for (const QString &drive : searchedDrives) {
        if (drive != searchedDrives.first() && m_window.List1.count() > 0)
            break;
        QString root = drive;
        search.DirLoop(root, searchPattern);
    }
    m_platform.setPointer(Pointer::Default);
    m_window.List1.setTop(listOutOfSight);
}

// The map folder is the found drive's "\Unreal\Maps"; where the drive has no such folder,
// it is the folder of the first map found.
void StartUp::takeSearchResult()
{
    if (m_window.List1.count() == 0) {
        m_platform.showMessage(noMapsMessage, MessageStyle::Ok, noMapsTitle);
        m_platform.endProgram();
    }
    const QString firstMap = m_window.List1.item(0);
    QString folder = firstMap.left(1) + mapsBelowDrive;
    if (!folderExists(folder))
        folder = nearestExistingFolder(folderOf(firstMap));

    m_window.Label1.setText(locationPrefix + folder);
    showResolution();
    try {
        m_window.Dir1.setPath(folder);
    } catch (const PlatformError &) {
        // Gone since the search found it; the views stay where they were.
    }
    m_window.File1.setPath(m_window.Dir1.path());
    showCount();
}

void StartUp::showResolution()
{
    m_window.Label2.setText(resolutionPrefix + ScreenResolution(m_platform.screen()));
}

void StartUp::showCount()
{
    m_window.Label3.setText(countText(m_window.File1.count(), countSuffix));
}

// Points the views at the game's map folder. When the game is there but its map folder is
// not, the user is told and the views open on the nearest folder above it. Returns the
// folder really shown.
QString StartUp::openGameMapFolder(const QString &mapFolder)
{
    QString folder = mapFolder;
    const FolderState state = folderState(folder);
    if (state != FolderState::Readable) {
        folder = nearestExistingFolder(parentOf(mapFolder));
        const QString problem = state == FolderState::Unreadable ? QStringLiteral("cannot be read")
            : state == FolderState::NotReady                      ? QStringLiteral("is on a drive that is not ready")
                                                                  : QStringLiteral("does not exist");
        m_platform.showMessage(QStringLiteral("The map folder %1 %2.\rShowing %3 instead.").arg(mapFolder, problem, folder),
                               MessageStyle::Ok, missingFolderTitle);
    }
    try {
        m_window.Dir1.setPath(folder);
    } catch (const PlatformError &) {
        return m_window.Dir1.path();
    }
    return folder;
}

StartUp::FolderState StartUp::folderState(const QString &folder)
{
    try {
        return m_platform.folderKey(folder) ? FolderState::Readable : FolderState::Missing;
    } catch (const PlatformError &error) {
        switch (error.kind()) {
        case PlatformError::Kind::Missing:
            return FolderState::Missing;
        case PlatformError::Kind::NotReady:
            return FolderState::NotReady;
        default:
            return FolderState::Unreadable;
        }
    }
}

bool StartUp::folderExists(const QString &folder)
{
    return folderState(folder) == FolderState::Readable;
}

QString StartUp::nearestExistingFolder(QString folder)
{
    while (!folderExists(folder)) {
        const QString parent = parentOf(folder);
        if (parent == folder)
            break;
        folder = parent;
    }
    return folder;
}
