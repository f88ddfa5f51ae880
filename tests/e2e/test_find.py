"""Find Map on an installation whose settings list Maps and Maps\\UPak: typing an author's name
leaves that author's maps, Return starts the selected one, "Show in List" selects it in the main
window; and `--find` on the command line."""
import os
import stat
import subprocess
import unittest

from tarnwick_e2e import HomeFiles, TarnwickTest, wait_for, xdotool

TARNWICK = os.environ["TARNWICK"]
MAKE_MAP = os.environ["MAKE_MAP"]
SETTINGS = "[Core.System]\r\nPaths[0]=..\\System\\*.u\r\nPaths[1]=..\\Maps\\*.unr\r\nPaths[2]=..\\Maps\\UPak\\*.unr\r\n"
TEXTS = ("[Public]\r\nObject=(Name=UnrealI.DarkMatch,Class=Class,MetaClass=Engine.GameInfo)\r\n"
         "[DarkMatch]\r\nGameName=\"Dark Match\"\r\n")


class FindTest(TarnwickTest, HomeFiles):
    def setUp(self):
        super().setUp()
        self.home = os.path.join(self.folder, "home")
        self.record = os.path.join(self.folder, "record")
        self.environment = {"HOME": self.home, "PATH": self.path("bin") + ":/usr/bin:/bin"}
        self.file(".wine", "system.reg", content="WINE REGISTRY Version 2\n\n"
                  "[Software\\\\Classes\\\\unreal\\\\shell\\\\open\\\\command] 1\n"
                  "@=\"\\\"C:\\\\Unreal\\\\System\\\\Unreal.exe\\\" \\\"%1\\\"\"\n"
                  "[Software\\\\Unreal Technology\\\\Installed Apps\\\\Unreal] 1\n\"Folder\"=\"C:\\\\Unreal\"\n")
        os.makedirs(self.path(".wine", "dosdevices"))
        os.symlink("../drive_c", self.path(".wine", "dosdevices", "c:"))
        self.game_folder = self.game(".wine", "drive_c", "Unreal")
        self.file(".wine", "drive_c", "Unreal", "System", "Unreal.ini", content=SETTINGS)
        self.file(".wine", "drive_c", "Unreal", "System", "UnrealI.int", content=TEXTS)
        os.makedirs(os.path.join(self.game_folder, "Maps", "UPak"))
        for relative, title, author, players, game_type in (
                ("Maps/DM-Yard.unr", "Shrimp's Yard", "Shrimp", "4-8", "UnrealI.DarkMatch"),
                ("Maps/UPak/DM-Dock.unr", "Shrimp's Dock", "Shrimp", "2-4", ""),
                ("Maps/CTF-Other.unr", "Other Ground", "Cliff", "6", "")):
            subprocess.run([MAKE_MAP, os.path.join(self.game_folder, relative), title, author, players, game_type],
                           check=True)
        script = self.file("bin", "wine", content="#!/bin/sh\n"
                           f"for a in \"$@\"; do printf '%s\\0' \"$a\"; done > '{self.record}.tmp'\n"
                           f"mv '{self.record}.tmp' '{self.record}'\n")
        os.chmod(script, stat.S_IRWXU)

    def started(self):
        if not os.path.exists(self.record):
            return None
        with open(self.record, "rb") as record:
            return record.read().split(b"\0")[:-1]

    def open_find(self):
        app = self.start(None, self.environment)
        app.window_id()
        app.find("list item", "DM-Deck16.unr")
        xdotool("key", "ctrl+f")
        app.find(None, "Find Map")
        wait_for(lambda: self.count(app) == ["6 of 6 maps"],
                 what="the count of every map")
        return app

    def count(self, app):
        return [label.get_name() for label in app.find_all("label") if label.get_name().endswith(" maps")]

    def test_an_authors_name_leaves_their_maps_and_return_starts_one(self):
        app = self.open_find()
        self.assertFalse(app.shown(), "the main window steps aside")
        xdotool("type", "--delay", "30", "shrimp")
        wait_for(lambda: self.count(app) == ["2 of 6 maps"], what="two of Shrimp's maps")
        xdotool("key", "Return")
        wait_for(self.started, what="the game started")
        self.assertEqual(self.started(), [b"start", b"/min", b"unreal://DM-Dock.unr"])
        wait_for(app.shown, what="the main window back")

    def test_show_in_list_selects_the_map_in_the_main_window(self):
        app = self.open_find()
        xdotool("type", "--delay", "30", "dock")
        wait_for(lambda: self.count(app) == ["1 of 6 maps"], what="the dock")
        xdotool("key", "alt+s")
        wait_for(app.shown, what="the main window back")
        item = app.find("list item", "DM-Dock.unr")
        from gi.repository import Atspi
        wait_for(lambda: item.get_state_set().contains(Atspi.StateType.SELECTED), what="DM-Dock.unr selected")
        self.assertIsNone(self.started())

    def run_find(self, *arguments):
        return subprocess.run([TARNWICK, "--find", *arguments], env=self.environment, capture_output=True, text=True,
                              timeout=30)

    def test_find_on_the_command_line(self):
        found = self.run_find("shrimp", "--sort", "title")
        self.assertEqual(found.returncode, 0, found.stderr)
        lines = [line.split("\t") for line in found.stdout.splitlines()]
        self.assertEqual([fields[1:5] for fields in lines], [["Shrimp's Dock", "Shrimp", "2-4", ""],
                                                             ["Shrimp's Yard", "Shrimp", "4-8", "Dark Match"]])
        self.assertEqual(lines[0][0], os.path.join(self.game_folder, "Maps", "UPak", "DM-Dock.unr"))
        self.assertTrue(all(fields[5] for fields in lines), lines)

        players = self.run_find("players:6")
        self.assertEqual([line.split("\t")[1] for line in players.stdout.splitlines()], ["Other Ground", "Shrimp's Yard"])
        one = self.run_find("shrimp", "--random")
        self.assertEqual(len(one.stdout.splitlines()), 1)
        self.assertIn(one.stdout.split("\t")[2], ["Shrimp"])

        none = self.run_find("nobody")
        self.assertEqual((none.returncode, none.stdout), (1, ""))
        wrong = self.run_find("x", "--sort", "size")
        self.assertEqual(wrong.returncode, 2)
        self.assertIn("--sort takes", wrong.stderr)


if __name__ == "__main__":
    unittest.main()
