/*
 * Fakes the platform services for tests. Each call is appended to one log; message and input boxes
 * take their answers from queues and fall back to a default once a queue is empty; commands are
 * recorded or refused; ending the program throws ProgramEnded. FakeFolderView and FakeFileView
 * read the same FakeTree, and FakeForm hands each folder change to followFolderView.
 */
#include "fakeplatform.h"

#include "platform/platformerror.h"
#include "platform/files/shownfiles.h"
#include "platform/files/winpath.h"

FakePlatform::FakePlatform(FolderSource *folders)
    : EnumeratingPlatform(folders ? *folders : tree)
{
}

Answer FakePlatform::showMessage(const QString &prompt, MessageStyle style, const QString &title)
{
    messages.append({prompt, style, title});
    log.append(QStringLiteral("message:") + title);
    // With the queue empty, a plain box answers OK and every other style answers No.
    Answer answer = style == MessageStyle::Ok ? Answer::Ok : Answer::No;
    if (!messageAnswers.empty()) {
        answer = messageAnswers.front();
        messageAnswers.pop_front();
    }
    return answer;
}

QString FakePlatform::askText(const QString &, const QString &title)
{
    asked.append(title);
    log.append(QStringLiteral("ask:") + title);
    QString answer;
    if (!textAnswers.empty()) {
        answer = textAnswers.front();
        textAnswers.pop_front();
    }
    return answer;
}

void FakePlatform::runCommand(const QString &commandLine, WindowMode windowMode)
{
    log.append(QStringLiteral("run:") + commandLine);
    // When commandsFail is set the command is still logged but is not added to commands.
    if (commandsFail)
        throw PlatformError(PlatformError::Kind::Refused, QStringLiteral("cannot start ") + commandLine);
    commands.append({commandLine, windowMode});
}

void FakePlatform::pumpEvents()
{
    log.append(QStringLiteral("pump"));
    if (onPump)
        onPump();
}

void FakePlatform::searchBegins(const QString &subfolders)
{
    ++searchesBegun;
    searchedSubfolders = subfolders;
    EnumeratingPlatform::searchBegins(subfolders);
}

void FakePlatform::searchEnds()
{
    ++searchesEnded;
    EnumeratingPlatform::searchEnds();
}

void FakePlatform::setPointer(Pointer value)
{
    pointer = value;
    log.append(QStringLiteral("pointer:%1").arg(int(value)));
}

void FakePlatform::endProgram()
{
    log.append(QStringLiteral("end"));
    throw ProgramEnded();
}

// As the real view: a text that is no path, a drive missing or not ready, and a folder that is
// not there are each refused with their own kind of error.
void FakeFolderView::setPath(const QString &path)
{
    // The drive is checked first so that a missing or not-ready drive throws its own error before
    // the folder test; a text that is no path throws from parseWinPath.
    m_tree.requireDrive(parseWinPath(path).drive);
    if (!m_tree.folderExists(path))
        throw PlatformError(PlatformError::Kind::Missing, QStringLiteral("Path not found: ") + path);
    // Kept in normal form with the drive letter as typed, so "c:/maps/." becomes "c:\maps" and the
    // same folder written another way raises no change.
    const QString normal = parseWinPath(path).text(path[0]);
    if (normal == m_path)
        return;
    m_path = normal;
    if (changed)
        changed();
}

QStringList FakeFileView::files() const
{
    // The same files as the real file view shows.
    try {
        // A bad path, a missing drive or an unreadable folder gives an empty list.
        return shownFiles(m_tree.list(parseWinPath(m_path)), m_pattern);
    } catch (const PlatformError &) {
        return {};
    }
}

FakeForm::FakeForm()
{
    // Each folder change builds the window's view afresh and passes it to followFolderView.
    Dir1.changed = [this] {
        MapWindow view = window();
        followFolderView(view);
    };
}

MapWindow FakeForm::window()
{
    return MapWindow{Form1, Label1, Label2, Label3, Dir1, File1, List1};
}

QString FakePlatform::prepareMatch(const MatchOptions &options)
{
    // Logs the bot count asked for, or that the bots stay as they are, and answers with whatever
    // refusal the test set.
    log << (options.bots ? QStringLiteral("bots:%1").arg(*options.bots) : QStringLiteral("bots:as they are"));
    return matchRefusal;
}
