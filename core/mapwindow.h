#pragma once

#include "platform/views.h"

// The controls of the main window that map discovery and launching read and write.
struct MapWindow
{
    WindowOps &Form1;
    Caption &Label1;
    Caption &Label2;
    Caption &Label3;
    FolderView &Dir1;
    FileView &File1;
    ListBox &List1;
};

// The folder view's change handler: the file view lists whatever folder the folder view shows,
// with the pattern it already has.
inline void followFolderView(MapWindow &window)
{
    window.File1.setPath(window.Dir1.path());
}
