#pragma once

#include "enumeration.h"

#include <QString>

struct ScreenMetrics
{
    double widthTwips = 0;
    double heightTwips = 0;
    double twipsPerPixelX = 15;
    double twipsPerPixelY = 15;
};

// Answers and styles of the message box, with the numbers of the Win32 message box.
namespace MessageStyle {
constexpr int Ok = 0;
constexpr int YesNo = 4;
constexpr int YesNoDefaultNo = 260;
}
namespace MessageAnswer {
constexpr int Ok = 1;
constexpr int Yes = 6;
constexpr int No = 7;
}
namespace WindowMode {
constexpr int ShowMinimized = 2;
}
namespace Pointer {
constexpr int Default = 0;
constexpr int Hourglass = 11;
}

// What the program needs of the operating system and the windowing platform.
class Platform : public Enumeration
{
public:
    // A modal box; a carriage return in the prompt starts a new line.
    virtual int showMessage(const QString &prompt, int style, const QString &title) = 0;
    // A modal one-line input box; empty text on Cancel.
    virtual QString askText(const QString &prompt, const QString &title) = 0;
    // Starts the program named by the first word; the rest of the line is its one argument.
    // Returns at once. Throws PlatformError when nothing can be started.
    virtual void runCommand(const QString &commandLine, int windowMode) = 0;
    // Runs the handlers of all pending window events, then returns.
    virtual void pumpEvents() = 0;
    virtual ScreenMetrics screen() const = 0;
    virtual void setPointer(int pointer) = 0;
    // Ends the process at once: no further handler runs.
    [[noreturn]] virtual void endProgram() = 0;
    // The map folder of a game installation that Wine, a game launcher or a native build
    // keeps, as the program writes it; empty text when there is none.
    virtual QString installedMapFolder() { return {}; }
};
