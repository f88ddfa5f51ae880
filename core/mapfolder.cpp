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
    m_window.File1.setPattern(QString::fromLatin1(type.pattern));
    const int listed = m_window.File1.count();
    m_window.Label3.setText(countText(listed, QString::fromLatin1(type.suffix)));
}

void MapFolder::changeMapFolder()
{
    m_window.Form1.hide();
    const QString answer = m_platform.askText(newFolderPrompt, newFolderTitle);
    m_window.Form1.show();
    if (answer.isEmpty())
        return;
    try {
        m_window.Dir1.setPath(answer);
    } catch (const PlatformError &) {
        tellFolderRefused(answer);
        return;
    }
    m_window.File1.setPath(m_window.Dir1.path());
}

// The views keep the folder they had; the user learns which text was not a folder.
void MapFolder::tellFolderRefused(const QString &typed)
{
    tellOverHiddenWindow(m_platform, m_window.Form1, QStringLiteral("The folder \"%1\" could not be opened.").arg(typed),
                         newFolderTitle);
}
