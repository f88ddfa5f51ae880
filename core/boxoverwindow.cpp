/*
 * Hides the given window, shows an OK box through the platform, and shows the window again once
 * the box is answered.
 */
#include "core/boxoverwindow.h"

#include "platform/platform.h"
#include "platform/views.h"

void tellOverHiddenWindow(Platform &platform, WindowOps &window, const QString &text, const QString &title)
{
    window.hide();
    platform.showMessage(text, MessageStyle::Ok, title);
    window.show();
}
