/*
 * Ties the window's folder and file views to the map folder and the game-type filters.
 * applyGameType sets the file view's pattern and writes the count label. changeMapFolder asks for
 * a path with the main window hidden, points the folder view at it, then moves the file view to
 * that folder. A path the folder view refuses leaves both views as they were and tells the user
 * why.
 */
#include "core/mapfolder.h"

#include "core/boxoverwindow.h"
#include "platform/platform.h"
#include "platform/platformerror.h"

namespace {

const QString newFolderPrompt = QStringLiteral("Please Enter new path for maps directory below.");
const QString newFolderTitle = QStringLiteral("Change Current Map Directory");

} // namespace

MapFolder::MapFolder(Platform &platform, MapWindow window)
    : m_platform(platform)
    , m_window(window)
{
}

void MapFolder::applyGameType(const GameType &type)
{
    // The count is read after the pattern is set, so it counts the new filter: 12 maps under
    // "dm*.unr" show "12 Death Match levels here."
    m_window.File1.setPattern(QString::fromLatin1(type.pattern));
    const int listed = m_window.File1.count();
    m_window.Label3.setText(countText(listed, QString::fromLatin1(type.suffix)));
}

void MapFolder::changeMapFolder()
{
    // The window shows again before the answer is checked, so it returns on cancel too.
    m_window.Form1.hide();
    const QString answer = m_platform.askText(newFolderPrompt, newFolderTitle);
    m_window.Form1.show();
    // An empty answer leaves both views on their folder.
    if (answer.isEmpty())
        return;
    try {
        // Dir1 moves first; if it throws, File1 has not been touched and both keep their folder.
        m_window.Dir1.setPath(answer);
    } catch (const PlatformError &error) {
        tellFolderRefused(answer, error.kind());
        return;
    }
    // File1 takes the path as Dir1 now holds it, not the typed text.
    m_window.File1.setPath(m_window.Dir1.path());
}

// The views keep the folder they had; the user learns which text was not a folder, and why.
void MapFolder::tellFolderRefused(const QString &typed, PlatformError::Kind why)
{
    const QString reason = [why] {
        switch (why) {
        case PlatformError::Kind::Missing:
            return QStringLiteral(": there is no such folder");
        case PlatformError::Kind::NotReady:
            return QStringLiteral(": its drive is not ready");
        case PlatformError::Kind::Unreadable:
            return QStringLiteral(": it cannot be read");
        case PlatformError::Kind::Malformed:
            return QStringLiteral(": it is not a folder's path");
        // Refused adds no reason, so the message ends right after "opened".
        case PlatformError::Kind::Refused:
            break;
        }
        return QString();
    }();
    tellOverHiddenWindow(m_platform, m_window.Form1,
                         QStringLiteral("The folder \"%1\" could not be opened%2.").arg(typed, reason), newFolderTitle);
}
