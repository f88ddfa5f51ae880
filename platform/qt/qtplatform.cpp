#include "qtplatform.h"

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

#include <cstdio>
#include <unistd.h>

namespace {

// A box wraps its text at blanks only; a long path or name has none, and the box would grow
// wider than the screen. A zero-width space lets a line break after each folder separator
// and within a long run of other characters, and shows nothing.
QString breakableText(const QString &text)
{
    constexpr qsizetype longestRun = 40;
    constexpr QChar breakHere(0x200B);
    QString out;
    out.reserve(text.size() + text.size() / 8);
    qsizetype run = 0;
    for (const QChar c : text) {
        out.append(c);
        run = c.isSpace() ? 0 : run + 1;
        if (c == u'\\' || c == u'/' || run >= longestRun) {
            out.append(breakHere);
            run = 0;
        }
    }
    return out;
}

// Message texts break lines with a lone carriage return.
QString displayText(QString prompt)
{
    return breakableText(prompt.replace(u'\r', u'\n'));
}

struct BoxButtons
{
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton;
    QMessageBox::StandardButton escapeButton;
};

BoxButtons buttonsFor(int style)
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

int answerFor(QMessageBox::StandardButton button)
{
    switch (button) {
    case QMessageBox::Yes:
        return MessageAnswer::Yes;
    case QMessageBox::No:
        return MessageAnswer::No;
    default:
        return MessageAnswer::Ok;
    }
}

// The main window stays on top; a box must not open behind it.
constexpr Qt::WindowFlags boxFlags = Qt::Dialog | Qt::WindowStaysOnTopHint;

} // namespace

void chooseEventLoop()
{
    if (!qEnvironmentVariableIsSet("QT_NO_GLIB"))
        qputenv("QT_NO_GLIB", "1");
}

QtPlatform::QtPlatform(DriveTable drives)
    : EnumeratingPlatform(m_fileSystem)
    , m_fileSystem(drives)
    , m_launcher(QProcessEnvironment::systemEnvironment(), drives.winePrefix())
{
}

int QtPlatform::showMessage(const QString &prompt, int style, const QString &title)
{
    const BoxButtons kind = buttonsFor(style);
    QMessageBox box(QMessageBox::NoIcon, title, displayText(prompt), kind.buttons, nullptr, boxFlags);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(kind.defaultButton);
    box.setEscapeButton(kind.escapeButton);
    box.exec();
    return answerFor(box.standardButton(box.clickedButton()));
}

QString QtPlatform::askText(const QString &prompt, const QString &title)
{
    QInputDialog dialog(nullptr, boxFlags);
    dialog.setWindowTitle(title);
    dialog.setLabelText(displayText(prompt));
    dialog.setTextValue(QString());
    return dialog.exec() == QDialog::Accepted ? dialog.textValue() : QString();
}

void QtPlatform::runCommand(const QString &commandLine, int windowMode)
{
    m_launcher.runCommand(commandLine, windowMode);
}

// A search pumps after every subfolder; repainting the window as often would cost many
// times the search itself.
void QtPlatform::pumpEvents()
{
    if (!m_painting)
        m_painting = std::make_unique<PaintPacer>(50);
    m_painting->pump();
}

ScreenMetrics QtPlatform::screen() const
{
    const QScreen *primary = QGuiApplication::primaryScreen();
    if (!primary)
        return {};
    const double twipsPerPixel = Twips::perInch / primary->logicalDotsPerInch();
    return {primary->size().width() * twipsPerPixel, primary->size().height() * twipsPerPixel,
            twipsPerPixel, twipsPerPixel};
}

void QtPlatform::setPointer(int pointer)
{
    const bool hourglass = pointer == Pointer::Hourglass;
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
    std::fflush(nullptr);
    ::_exit(0);
}
