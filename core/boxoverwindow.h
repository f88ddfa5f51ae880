#pragma once

#include <QString>

class Platform;
class WindowOps;

// A box with an OK button while the main window steps aside: the window hides, the box is
// answered, and the window shows again where it was, still on top.
void tellOverHiddenWindow(Platform &platform, WindowOps &window, const QString &text, const QString &title);
