#pragma once

#include "ui/form1.h"
#include "platform/qt/qtplatform.h"
#include "testtree.h"

#include <memory>

// The main window on a made-up Wine prefix whose drive C: holds the game and five maps.
struct FormFixture
{
    FormFixture()
    {
        tree.file("drive_c/Unreal/System/Unreal.exe");
        for (const char *map : {"DM-Deck.unr", "dm-arena.unr", "DK-Gloom.unr", "Real-Tide.unr", "Entry.unr"})
            tree.file(QStringLiteral("drive_c/Unreal/Maps/") + QLatin1String(map));
        tree.link("dosdevices/c:", "../drive_c");
        platform = std::make_unique<QtPlatform>(*DriveTable::fromWinePrefix(tree.path()));
        form = std::make_unique<Form1>(*platform);
    }

    // Runs the load event and shows the window; false when it never comes on screen.
    bool loadAndShow()
    {
        form->load();
        form->show();
        return QTest::qWaitForWindowExposed(form.get());
    }

    TestTree tree;
    std::unique_ptr<QtPlatform> platform;
    std::unique_ptr<Form1> form;
};
