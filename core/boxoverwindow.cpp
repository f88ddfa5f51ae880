#include "boxoverwindow.h"

#include "platform.h"
#include "views.h"

void tellOverHiddenWindow(Platform &platform, WindowOps &window, const QString &text, const QString &title)
{
    window.hide();
    platform.showMessage(text, MessageStyle::Ok, title);
    window.show();
}
