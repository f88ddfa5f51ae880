#pragma once

#include "platform/enumeration.h"
#include "platform/matchoptions.h"

#include <QString>

struct ScreenMetrics
{
    double widthTwips = 0;
    double heightTwips = 0;
    double twipsPerPixelX = 15;
    double twipsPerPixelY = 15;
};

// Styles and answers of the message box, window modes and pointers, with the numbers Win32
// gives them.
enum class MessageStyle : int { Ok = 0, YesNo = 4, YesNoDefaultNo = 260 };
enum class Answer : int { Ok = 1, Yes = 6, No = 7 };
enum class WindowMode : int { Normal = 1, ShowMinimized = 2 };
enum class Pointer : int { Default = 0, Hourglass = 11 };

// What the program needs of the operating system and the windowing platform.
class Platform : public Enumeration
{
public:
    // A modal box; a carriage return in the prompt starts a new line.
    virtual Answer showMessage(const QString &prompt, MessageStyle style, const QString &title) = 0;
    // A modal one-line input box; empty text on Cancel.
    virtual QString askText(const QString &prompt, const QString &title) = 0;
    // Starts the program named by the first word; the rest of the line is its one argument.
    // Returns at once. Throws PlatformError when nothing can be started.
    virtual void runCommand(const QString &commandLine, WindowMode windowMode) = 0;
    // Runs the handlers of all pending window events, then returns.
    virtual void pumpEvents() = 0;
    virtual ScreenMetrics screen() const = 0;
    virtual void setPointer(Pointer pointer) = 0;
    // Ends the process at once: no further handler runs.
    [[noreturn]] virtual void endProgram() = 0;
    // Sets what a match needs in the game's own settings before it starts (its bots), in the
    // installation the launcher would start. Returns which file cannot take it and why, or
    // empty text.
    virtual QString prepareMatch(const MatchOptions &options)
    {
        Q_UNUSED(options);
        return {};
    }
    // The map folder of a game installation that Wine, a game launcher or a native build
    // keeps, as the program writes it; empty text when there is none.
    virtual QString installedMapFolder() const { return {}; }
    // A search through a tree of folders begins or ends; it enters the subfolders whose names
    // match the wildcard pattern, depth first in the order they are listed. In between, the
    // platform may keep folders open and read ahead of the search; what the enumeration
    // returns is the same.
    virtual void searchBegins(const QString &subfolders) { Q_UNUSED(subfolders); }
    virtual void searchEnds() {}
    // The game was started on the map: the platform may note it for the player.
    virtual void mapStarted(const QString &fileName) { Q_UNUSED(fileName); }
};
