#pragma once

#include <QString>

class Platform;
class WindowOps;

// The About box, the thanks note and the exit confirmation. The main window is hidden while
// a box is open and shown again once it closes, unless the user confirms the exit.
class Dialogs
{
public:
    Dialogs(Platform &platform, WindowOps &form1);

    void showAbout();
    void showThanks();
    // Yes unloads the main window and ends the program at once.
    void confirmExit();

    static QString aboutText();
    static QString thanksText();

private:
    Platform &m_platform;
    WindowOps &m_form1;
};
