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

} // namespace

const QString MapLauncher::webSiteHost = QStringLiteral("www.brackenfold.example");

MapLauncher::MapLauncher(Platform &platform, MapWindow window)
    : m_platform(platform)
    , m_window(window)
{
}

// A handler registered as "...\Unreal.exe" "%1" gets the address inside quotes: a quote in
// it would end them and hand the game arguments of the file's choosing.
bool MapLauncher::fitsAQuotedTemplate(const QString &fileName)
{
    // One character that WindowsNames::isForbidden flags refuses the whole name; an empty name
    // passes.
    return std::none_of(fileName.begin(), fileName.end(),
                        [](QChar c) { return WindowsNames::isForbidden(c.unicode()); });
}

QString MapLauncher::mapCommand(const QString &fileName, const MatchOptions &options)
{
    return QStringLiteral("start.exe unreal://") + fileName + addressOptions(options);
}

// Class names reach the address only as Package.Class: a name of any other form is left out,
// whoever made it.
QString MapLauncher::addressOptions(const MatchOptions &options)
{
    QString address;
    // Options keep a fixed order: Game, Difficulty, Mutator, Listen.
    if (isClassName(options.gameClass))
        address += QStringLiteral("?Game=") + options.gameClass;
    // Any difficulty that is set is written, 0 included.
    if (options.difficulty)
        address += QStringLiteral("?Difficulty=") + QString::number(*options.difficulty);
    QStringList mutators;
    for (const QString &mutator : options.mutators) {
        // Each mutator is checked alone; when none passes, no "?Mutator=" is written.
        if (isClassName(mutator))
            mutators << mutator;
    }
    if (!mutators.isEmpty())
        address += QStringLiteral("?Mutator=") + mutators.join(u',');
    if (options.listen)
        address += QStringLiteral("?Listen");
    return address;
}

QString MapLauncher::webCommand()
{
    return QStringLiteral("start.exe http://") + webSiteHost + QStringLiteral("/brackenfold");
}

void MapLauncher::launchSelectedMap(EntryPoint entry)
{
    if (m_window.File1.selectedName().isEmpty()) {
        // A double click with nothing selected does nothing; the other ways in explain.
        if (entry != EntryPoint::DoubleClick)
            tellUser(noSelectionText, noSelectionTitle);
        return;
    }
    start(m_window.File1.selectedName(), {});
}

void MapLauncher::startMatch(const MatchOptions &options)
{
    if (m_window.File1.selectedName().isEmpty()) {
        tellUser(noSelectionText, noSelectionTitle);
        return;
    }
    start(m_window.File1.selectedName(), options);
}

void MapLauncher::launchMap(const QString &fileName)
{
    start(fileName, {});
}

void MapLauncher::startMatchOn(const QString &fileName, const MatchOptions &options)
{
    start(fileName, options);
}

MatchStart startMatchWith(const MatchStarter &starter, const QString &fileName, const MatchOptions &options)
{
    if (!MapLauncher::fitsAQuotedTemplate(fileName))
        return {MatchStart::Result::NameRefused, {}};
    // Default options skip prepare, so a plain launch never touches the game's settings.
    const bool plain = options == MatchOptions{};
    // A non-empty text from prepare is the refusal, carried to the box as the reason.
    if (const QString why = plain ? QString() : starter.prepare(options); !why.isEmpty())
        return {MatchStart::Result::SettingsRefused, why};
    const QString command = MapLauncher::mapCommand(fileName, options);
    // The map is recorded as started only once run returns; if it throws, the command goes back to
    // be shown.
    try {
        starter.run(command);
    } catch (const PlatformError &) {
        return {MatchStart::Result::NothingRuns, command};
    }
    starter.started(fileName);
    return {MatchStart::Result::Started, {}};
}

void MapLauncher::start(const QString &fileName, const MatchOptions &options)
{
    // Each callback captures this and runs only inside startMatchWith below.
    const MatchStarter starter{[this](const MatchOptions &match) { return m_platform.prepareMatch(match); },
                               [this](const QString &command) { m_platform.runCommand(command, WindowMode::ShowMinimized); },
                               [this](const QString &map) { m_platform.mapStarted(map); }};
    const MatchStart start = startMatchWith(starter, fileName, options);
    switch (start.result) {
    case MatchStart::Result::Started:
        return;
    case MatchStart::Result::NameRefused:
        return tellUser(QStringLiteral("The level \"%1\" could not be started: its name holds a character that "
                                       "Windows does not allow in names.")
                            .arg(fileName),
                        launchFailedTitle);
    case MatchStart::Result::SettingsRefused:
        return tellUser(QStringLiteral("The level could not be started: the game's settings cannot take the bots.\r%1").arg(start.detail),
                        launchFailedTitle);
    case MatchStart::Result::NothingRuns:
        return tellUser(QStringLiteral("The level could not be started: nothing could run \"%1\".").arg(start.detail),
                        launchFailedTitle);
    }
}

void MapLauncher::openWebSite()
{
    try {
        // A PlatformError ends here without a box.
        m_platform.runCommand(webCommand(), WindowMode::ShowMinimized);
    } catch (const PlatformError &) {
        // The link fails silently.
    }
}

void MapLauncher::tellUser(const QString &text, const QString &title)
{
    tellOverHiddenWindow(m_platform, m_window.Form1, text, title);
}
