/*
 * Provides the platform services on Qt and Linux: message and text boxes, starting commands
 * through the launcher, match set-up, the screen in twips, the wait pointer and event pumping
 * during a search. Most queries go through installationToStart, which asks the launcher; the
 * constructor hands the launcher a callback to shownHostFolder, which turns the Windows folder
 * given to setShownFolder into a host path at each call. searchBegins and searchEnds bracket a
 * search and undo each other's steps in reverse order. The paint pacer is made on the first pump
 * and kept from then on.
 */
#include "platform/qt/qtplatform.h"

#include "platform/games/botsetting.h"
#include "platform/games/playrecord.h"
#include "platform/packages/classancestry.h"
#include "platform/packages/dependencycheck.h"
#include "platform/packages/packageindex.h"
#include "platform/platformerror.h"
#include "platform/qt/captionlabel.h"
#include "platform/files/winpath.h"

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

#include <cstdio>
#include <unistd.h>

namespace {

// A box wraps its text at blanks only; a long path or name has none, and the box would grow
// wider than the screen. Within a run of more than 40 characters without a blank, a
// zero-width space lets a line break after each folder separator and at least every 40
// characters; it shows nothing. Shorter runs stay as they are.
QString breakableText(const QString &text)
{
    constexpr qsizetype longestRun = 40;
    constexpr QChar breakHere(0x200B);
    QString out;
    // Only a guess at the room needed, about one break per eight characters; appending grows the
    // string past it.
    out.reserve(text.size() + text.size() / 8);
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = start;
        while (end < text.size() && !text[end].isSpace())
            ++end;
        // A run of non-blank characters; it is empty when the text starts with a blank, and then
        // adds nothing.
        const QStringView run = QStringView(text).mid(start, end - start);
        if (run.size() <= longestRun) {
            out += run;
        } else {
            // Counts characters since the last break; a separator both adds a break and resets it,
            // so a 100-character run with no separator gets breaks after its 40th and 80th
            // characters.
            qsizetype sinceBreak = 0;
            for (const QChar c : run) {
                out += c;
                if (c == u'\\' || c == u'/' || ++sinceBreak >= longestRun) {
                    out += breakHere;
                    sinceBreak = 0;
                }
            }
        }
        // The blanks after a run are copied unchanged, so the text's own spaces and line breaks
        // stay where they were.
        while (end < text.size() && text[end].isSpace())
            out += text[end++];
        start = end;
    }
    return out;
}

// Message texts break lines with a lone carriage return.
QString displayText(QString prompt)
{
    return breakableText(prompt.replace(u'\r', u'\n'));
}

// Which buttons a box shows, which one Enter picks and which one Escape picks.
struct BoxButtons
{
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton;
    QMessageBox::StandardButton escapeButton;
};

// Any style other than the two yes/no ones gets a lone OK; YesNoDefaultNo makes No both the
// default and the escape.
BoxButtons buttonsFor(MessageStyle style)
{
    switch (style) {
    case MessageStyle::YesNo:
        return {QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes, QMessageBox::No};
    case MessageStyle::YesNoDefaultNo:
        return {QMessageBox::Yes | QMessageBox::No, QMessageBox::No, QMessageBox::No};
    default:
        return {QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Ok};
    }
}

// Any button other than Yes or No, including none, reads as Ok.
Answer answerFor(QMessageBox::StandardButton button)
{
    switch (button) {
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    default:
        return Answer::Ok;
    }
}

// The main window stays on top; a box must not open behind it.
constexpr Qt::WindowFlags boxFlags = Qt::Dialog | Qt::WindowStaysOnTopHint;

} // namespace

// Set only when unset, so a value the user put in the environment stands.
void chooseEventLoop()
{
    if (!qEnvironmentVariableIsSet("QT_NO_GLIB"))
        qputenv("QT_NO_GLIB", "1");
}

QtPlatform::QtPlatform(DriveTable drives, QList<Installation> installations, const HostEnvironment &userEnvironment)
    : QtPlatform(drives, GameInstallations::withDrives(std::move(installations), drives), userEnvironment)
{
}

// FileSystemOwner is built first, so m_fileSystem already exists when EnumeratingPlatform is
// handed it.
QtPlatform::QtPlatform(DriveTable drives, GameInstallations games, const HostEnvironment &userEnvironment)
    : FileSystemOwner(drives)
    , EnumeratingPlatform(m_fileSystem)
    , m_launcher(userEnvironment, drives.winePrefix())
    , m_games(std::move(games))
{
    // The callback reads m_shownFolder when called, so a folder set later with setShownFolder
    // still counts.
    m_launcher.setGames(m_games, [this] { return shownHostFolder(); });
}

void QtPlatform::setShownFolder(std::function<QString()> windowsFolder)
{
    m_shownFolder = std::move(windowsFolder);
}

// Without an installation the list is the shown folder alone, or empty when that folder resolves
// to no host path.
QList<HostPath> QtPlatform::mapFoldersToFind() const
{
    const Installation *game = installationToStart();
    const HostPath shown = shownHostFolder();
    if (!game)
        return shown.isEmpty() ? QList<HostPath>() : QList<HostPath>{shown};
    return PackageIndex::mapFoldersOf(*game, shown);
}

// Empty when no folder callback is set, when the Windows path has no host folder, or when parsing
// it throws PlatformError.
HostPath QtPlatform::shownHostFolder() const
{
    if (!m_shownFolder)
        return {};
    try {
        return m_fileSystem.hostFolder(parseWinPath(m_shownFolder())).value_or(HostPath());
    } catch (const PlatformError &) {
        return {};
    }
}

const Installation *QtPlatform::startUpInstallation() const
{
    return m_games.startUp();
}

const Installation *QtPlatform::installationToStart() const
{
    return m_launcher.installationToStart();
}

// Empty when no bot count was asked for or there is no installation; otherwise whatever applying
// the bot setting returns.
QString QtPlatform::prepareMatch(const MatchOptions &options)
{
    const Installation *game = installationToStart();
    if (!options.bots || !game)
        return {};
    return BotSetting::of(*game, *options.bots, options.listen).apply();
}

GameCatalog QtPlatform::matchCatalog() const
{
    const Installation *game = installationToStart();
    return game ? gameCatalogOf(*game) : GameCatalog();
}

int QtPlatform::installedBots() const
{
    const Installation *game = installationToStart();
    return game ? BotSetting::current(*game) : BotSetting::defaultBots;
}

// Every copy of the returned function shares one MapChecks and one mutex, so checks from both
// readers run one after the other.
MapInfoStore::LoadCheck QtPlatform::loadCheck() const
{
    // The store's two readers check one map at a time.
    struct Shared
    {
        explicit Shared(const GameInstallations &games) : checks(games) {}
        QMutex mutex;
        MapChecks checks;
    };
    auto shared = std::make_shared<Shared>(m_games);
    return [shared](const QByteArray &hostPath, const PackageNeeds &needs) {
        const QMutexLocker lock(&shared->mutex);
        const std::optional<DependencyReport> report = shared->checks.check(HostPath(hostPath), needs);
        return report ? report->problem() : QString();
    };
}

// Uses the start-up installation, not the one a start would start, and gives its maps folder as a
// Windows path.
QString QtPlatform::installedMapFolder() const
{
    const Installation *game = startUpInstallation();
    return game ? m_fileSystem.drives().windowsPathOf(game->mapsFolder) : QString();
}

Answer QtPlatform::showMessage(const QString &prompt, MessageStyle style, const QString &title)
{
    const BoxButtons kind = buttonsFor(style);
    QMessageBox box(QMessageBox::NoIcon, title, displayText(prompt), kind.buttons, nullptr, boxFlags);
    // Plain text, so markup in a prompt shows as written.
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(kind.defaultButton);
    box.setEscapeButton(kind.escapeButton);
    box.exec();
    // With no button clicked the standard button is NoButton, which answerFor reads as Ok.
    return answerFor(box.standardButton(box.clickedButton()));
}

QString QtPlatform::askText(const QString &prompt, const QString &title)
{
    QInputDialog dialog(nullptr, boxFlags);
    dialog.setWindowTitle(title);
    dialog.setLabelText(displayText(prompt));
    dialog.setTextValue(QString());
    // A cancel and an empty accepted answer both give an empty string.
    return dialog.exec() == QDialog::Accepted ? dialog.textValue() : QString();
}

void QtPlatform::runCommand(const QString &commandLine, WindowMode windowMode)
{
    m_launcher.runCommand(commandLine, windowMode);
}

// A search pumps after every subfolder; repainting the window as often would cost many
// times the search itself.
void QtPlatform::pumpEvents()
{
    // At 50 ms a window repaints at most 20 times a second while a search pumps.
    if (!m_painting)
        m_painting = std::make_unique<PaintPacer>(50);
    m_painting->pump();
}

void QtPlatform::searchBegins(const QString &subfolders)
{
    EnumeratingPlatform::searchBegins(subfolders);
    CaptionLabel::beginPacing();
    m_searching = true;
}

void QtPlatform::mapStarted(const QString &fileName)
{
    PlayRecord::noteStarted(installationToStart(), fileName);
}

void QtPlatform::searchEnds()
{
    m_searching = false;
    CaptionLabel::endPacing();
    EnumeratingPlatform::searchEnds();
}

// No primary screen gives default metrics.
ScreenMetrics QtPlatform::screen() const
{
    const QScreen *primary = QGuiApplication::primaryScreen();
    if (!primary)
        return {};
    // With a twip being 1/1440 inch, a 96 dpi screen gives 15 twips per pixel, and 1920 pixels
    // across become 28800 twips.
    const double twipsPerPixel = Twips::perInch / primary->logicalDotsPerInch();
    return {primary->size().width() * twipsPerPixel, primary->size().height() * twipsPerPixel,
            twipsPerPixel, twipsPerPixel};
}

void QtPlatform::setPointer(Pointer pointer)
{
    const bool hourglass = pointer == Pointer::Hourglass;
    // The override cursor is a stack; this flag keeps each set paired with one restore, so
    // repeated hourglass requests push only once.
    if (hourglass == m_hourglass)
        return;
    m_hourglass = hourglass;
    if (hourglass)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void QtPlatform::endProgram()
{
    // _exit skips destructors and atexit handlers and does not flush stdio, so every C stream is
    // flushed first.
    std::fflush(nullptr);
    ::_exit(0);
}
