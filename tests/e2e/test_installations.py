"""A new user whose game a launcher installed, or who runs a native build: the program opens on
that installation's maps with no question, and a double-click starts that installation."""
import json
import os
import stat
import unittest

from tarnwick_e2e import HomeFiles, TarnwickTest, wait_for

ADDRESS = b"unreal://DM-Deck16.unr"


class InstallationsTest(TarnwickTest, HomeFiles):
    def setUp(self):
        super().setUp()
        self.home = os.path.join(self.folder, "home")
        self.record = os.path.join(self.folder, "record")

    def stub(self, *parts):
        """A program that records its arguments and working folder, in place of Wine or the game."""
        script = self.file(*parts, content=f"#!/bin/sh\npwd > '{self.record}.cwd'\nenv > '{self.record}.env'\n"
                                           f"for a in \"$@\"; do printf '%s\\0' \"$a\"; done > '{self.record}.tmp'\n"
                                           f"mv '{self.record}.tmp' '{self.record}'\n")
        os.chmod(script, stat.S_IRWXU)
        return script

    def start_and_play(self, location):
        app = self.start(None, {"HOME": self.home, "PATH": "/usr/bin:/bin"})
        app.window_id()
        wait_for(lambda: app.label_text("Location of Maps") == "Location of Maps: " + location,
                 what="the installation's maps, found with no question")
        self.assertEqual(app.label_text("3 "), "3 maps in this selection")
        self.assertEqual(app.find_all(None, "Locate Unreal Folder"), [])
        app.double_click(app.find("list item", "DM-Deck16.unr"))
        wait_for(lambda: os.path.exists(self.record), what="the game to start")
        with open(self.record, "rb") as recorded:
            arguments = recorded.read().split(b"\0")[:-1]
        with open(self.record + ".cwd") as cwd:
            folder = cwd.read().strip()
        self.assertTrue(app.alive())
        return arguments, folder

    def test_lutris(self):
        prefix = self.prefix("Games", "unreal-gold")
        game = self.game("Games", "unreal-gold", "drive_c", "Unreal Gold")
        wine = self.stub(".local", "share", "lutris", "runners", "wine", "lutris-7.2-2-x86_64", "bin", "wine")
        self.file(".local", "share", "lutris", "games", "unreal-gold-1700000000.yml",
                  content=f"game:\n  exe: {game}/System/Unreal.exe\n  prefix: {prefix}\n"
                          "name: Unreal Gold\nrunner: wine\nwine:\n  version: lutris-7.2-2-x86_64\n")
        arguments, folder = self.start_and_play("C:\\Unreal Gold\\Maps")
        self.assertEqual(arguments, [f"{game}/System/Unreal.exe".encode(), ADDRESS])
        self.assertEqual(folder, os.path.join(game, "System"))
        del wine

    def test_heroic(self):
        game = self.game("Games", "Heroic", "Unreal Gold")
        prefix = self.prefix("Games", "Heroic", "Prefixes", "default", "Unreal Gold")
        wine = self.stub(".config", "heroic", "tools", "wine", "Wine-GE", "bin", "wine")
        self.file(".config", "heroic", "gog_store", "installed.json",
                  content=json.dumps({"installed": [{"appName": "1207658691", "install_path": game}]}))
        self.file(".config", "heroic", "GamesConfig", "1207658691.json",
                  content=json.dumps({"1207658691": {"winePrefix": prefix,
                                                     "wineVersion": {"bin": wine, "type": "wine"}}}))
        arguments, folder = self.start_and_play("Z:" + os.path.join(game, "Maps").replace("/", "\\"))
        self.assertEqual(arguments, [f"{game}/System/Unreal.exe".encode(), ADDRESS])
        self.assertEqual(folder, os.path.join(game, "System"))

    def test_native_build(self):
        for name in ("DM-Deck16.unr", "DK-Gloom.unr", "Entry.unr"):
            self.file(".local", "share", "OldUnreal", "UnrealGold", "Maps", name)
        program = self.stub(".local", "share", "OldUnreal", "UnrealGold", "System64", "unreal-bin-amd64")
        arguments, folder = self.start_and_play("C:\\.local\\share\\OldUnreal\\UnrealGold\\Maps")
        self.assertEqual(arguments, [ADDRESS])
        self.assertEqual(folder, os.path.dirname(program))
        # The game gets the environment the user started Tarnwick with, not Qt's settings for
        # Tarnwick itself.
        with open(self.record + ".env") as recorded:
            names = {line.split("=", 1)[0] for line in recorded}
        self.assertIn("HOME", names)
        self.assertNotIn("QT_QPA_PLATFORM", names)
        self.assertNotIn("QT_NO_GLIB", names)


if __name__ == "__main__":
    unittest.main()
