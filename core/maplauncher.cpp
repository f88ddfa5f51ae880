#include "core/maplauncher.h"

#include "core/boxoverwindow.h"
#include "platform/windowsnames.h"
#include "platform/platform.h"
#include "platform/platformerror.h"

#include <algorithm>

namespace {

const QString noSelectionText = QStringLiteral("You must select a map to play from the list on the form!");
const QString noSelectionTitle = QStringLiteral("No Map Selected!");
const QString launchFailedTitle = QStringLiteral("Cannot Start Level");

// A handler registered as "...\Unreal.exe" "%1" gets the address inside quotes: a quote in
// it would end them and hand the game arguments of the file's choosing.
bool fitsAQuotedTemplate(const QString &fileName)
{
    return std::none_of(fileName.begin(), fileName.end(),
                        [](QChar c) { return WindowsNames::isForbidden(c.unicode()); });
}

} // namespace

const QString MapLauncher::webSiteHost = QStringLiteral("www.brackenfold.example");

MapLauncher::MapLauncher(Platform &platform, MapWindow window)
    : m_platform(platform)
    , m_window(window)
{
}

QString MapLauncher::mapCommand(const QString &fileName)
{
    return QStringLiteral("start.exe unreal://") + fileName;
}

QString MapLauncher::webCommand()
{
    return QStringLiteral("start.exe http://") + webSiteHost + QStringLiteral("/brackenfold");
}

void MapLauncher::launchSelectedMap(EntryPoint entry)
{
    if (m_window.File1.selectedName().isEmpty()) {
        if (entry != EntryPoint::DoubleClick)
            tellUser(noSelectionText, noSelectionTitle);
        return;
    }
    const QString fileName = m_window.File1.selectedName();
    if (!fitsAQuotedTemplate(fileName)) {
        tellUser(QStringLiteral("The level \"%1\" could not be started: its name holds a character that "
                                "Windows does not allow in names.")
                     .arg(fileName),
                 launchFailedTitle);
        return;
    }
    const QString command = mapCommand(fileName);
    try {
        m_platform.runCommand(command, WindowMode::ShowMinimized);
    } catch (const PlatformError &) {
        tellUser(QStringLiteral("The level could not be started: nothing could run \"%1\".").arg(command),
                 launchFailedTitle);
    }
}

void MapLauncher::openWebSite()
{
    try {
        m_platform.runCommand(webCommand(), WindowMode::ShowMinimized);
    } catch (const PlatformError &) {
        // The link fails silently.
    }
}

void MapLauncher::tellUser(const QString &text, const QString &title)
{
    tellOverHiddenWindow(m_platform, m_window.Form1, text, title);
}
