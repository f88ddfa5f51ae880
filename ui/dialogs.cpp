/*
 * Shows the About box and the thanks note over the main window, which is hidden while the box is
 * open. `confirmExit` hides the window and asks Yes/No. On Yes it unloads the window and calls
 * `endProgram`; otherwise it shows the window again. Errors in the exit steps are swallowed so
 * that the window still comes back.
 */
#include "ui/dialogs.h"

#include "core/boxoverwindow.h"
#include "platform/platform.h"
#include "platform/views.h"

namespace {

// Lines in message texts are separated by carriage returns alone, and the About text also ends
// with one.
const QChar cr = u'\r';

const QString aboutTitle = QStringLiteral("About Brackenfold's Tarnwick");
const QString thanksTitle = QStringLiteral("My special thanks!");
const QString exitPrompt = QStringLiteral("Are you sure that you want to EXIT Unreal Tarnwick?");
const QString exitTitle = QStringLiteral("Exit Program for real?");

} // namespace

Dialogs::Dialogs(Platform &platform, WindowOps &form1)
    : m_platform(platform)
    , m_form1(form1)
{
}

QString Dialogs::aboutText()
{
    return QStringLiteral("   Quillon's ''Brackenfold Tarnwick'") + cr
        + QStringLiteral("Made by Quillon for the Brackenfold map makers and players.") + cr + cr + cr
        + QStringLiteral("Tarnwick is free: use it, copy it and give it away,") + cr
        + QStringLiteral("but do not sell it or pass it on changed.") + cr
        + QStringLiteral("It comes as it is, with no promise of any kind.") + cr;
}

QString Dialogs::thanksText()
{
    return QStringLiteral(
        "Thanks go to Mossgrave (who tried every build first), Tinderjack (for the sharp eye on the artwork), "
        "Quietfen (who keeps the web space running), Harrowby (for patience beyond measure), Skellig (who found "
        "the bugs nobody else could) and Wrenfeather (for the late-night coffee), to all the map makers who send "
        "in their files (you keep the game alive), and to everyone at the game's developer and its subsidiaries "
        "(for making Unreal in the first place)!");
}

void Dialogs::showAbout()
{
    tellOverHiddenWindow(m_platform, m_form1, aboutText(), aboutTitle);
}

void Dialogs::showThanks()
{
    tellOverHiddenWindow(m_platform, m_form1, thanksText(), thanksTitle);
}

void Dialogs::confirmExit()
{
    m_form1.hide();
    // From here on a step that fails is passed over: no answer counts as No.
    Answer answer = Answer::No;
    try {
        answer = m_platform.showMessage(exitPrompt, MessageStyle::YesNoDefaultNo, exitTitle);
    } catch (...) {
    }
    // Only an explicit Yes ends the program; a failed box leaves the answer at No.
    if (answer == Answer::Yes) {
        try {
            m_form1.unload();
        } catch (...) {
        }
        // Called even if unloading threw, since that failure has already been swallowed.
        m_platform.endProgram();
    }
    // Reached on No, and also if `endProgram` returns, so the window is never left hidden.
    try {
        m_form1.show();
    } catch (...) {
    }
}
