"""A match set up before the start, on each route the game is started by: the started program
gets one address argument with the options chosen, and the game's settings file holds the new
bots with every other byte kept. From the command line, and from the window's dialog."""
import os
import stat
import subprocess
import time
import unittest

from tarnwick_e2e import HomeFiles, TarnwickTest, wait_for, xdotool

TARNWICK = os.environ["TARNWICK"]

TEXTS = ("[Public]\r\n"
         "Object=(Name=UnrealShare.DeathMatchGame,Class=Class,MetaClass=Engine.GameInfo)\r\n"
         "Object=(Name=UnrealI.DarkMatch,Class=Class,MetaClass=Engine.GameInfo)\r\n"
         "Object=(Name=Arena.Rockets,Class=Class,MetaClass=Engine.Mutator,Description=\"Rockets,Rockets only, no health\")\r\n"
         "Object=(Name=Pkg.X?Listen,Class=Class,MetaClass=Engine.Mutator)\r\n"
         "[DarkMatch]\r\nGameName=\"Dark Match\"\r\n")
SETTINGS = (b"\xef\xbb\xbf; the player's own notes\r\n[Engine.Engine]\r\nGameRenderDevice=SoftDrv.SoftwareRenderDevice  \r\n\r\n"
            b"[UnrealShare.DeathMatchGame]\r\nFragLimit=20\r\nInitialBots=2\r\n\r\n[UnrealShare.CoopGame]\r\nbNoFriendlyFire=False")
OPTIONS = ["--game", "unreali.darkmatch", "--difficulty", "2", "--bots", "8", "--mutators", "Arena.Rockets", "--listen"]
CHOSEN = {"Game=UnrealI.DarkMatch", "Difficulty=2", "Mutator=Arena.Rockets", "Listen"}


class MatchTest(TarnwickTest, HomeFiles):
    def setUp(self):
        super().setUp()
        self.home = os.path.join(self.folder, "home")
        self.record = os.path.join(self.folder, "record")
        self.environment = {"HOME": self.home, "PATH": self.path("bin") + ":/usr/bin:/bin"}

    def stub(self, *parts):
        """A program that records its arguments, in place of Wine or the game."""
        script = self.file(*parts, content="#!/bin/sh\n"
                                           f"for a in \"$@\"; do printf '%s\\0' \"$a\"; done > '{self.record}.tmp'\n"
                                           f"mv '{self.record}.tmp' '{self.record}'\n")
        os.chmod(script, stat.S_IRWXU)
        return script

    def settings_file(self, *parts):
        os.makedirs(os.path.dirname(self.path(*parts)), exist_ok=True)
        with open(self.path(*parts), "wb") as out:
            out.write(SETTINGS)
        return self.path(*parts)

    def handler_route(self):
        """~/.wine registers the game's scheme: "wine start /min ADDRESS"."""
        self.file(".wine", "system.reg", content="WINE REGISTRY Version 2\n\n"
                  "[Software\\\\Classes\\\\unreal\\\\shell\\\\open\\\\command] 1\n"
                  "@=\"\\\"C:\\\\Unreal\\\\System\\\\Unreal.exe\\\" \\\"%1\\\"\"\n"
                  "[Software\\\\Unreal Technology\\\\Installed Apps\\\\Unreal] 1\n\"Folder\"=\"C:\\\\Unreal\"\n")
        os.makedirs(self.path(".wine", "dosdevices"))
        os.symlink("../drive_c", self.path(".wine", "dosdevices", "c:"))
        game = self.game(".wine", "drive_c", "Unreal")
        self.file(".wine", "drive_c", "Unreal", "System", "UnrealI.int", content=TEXTS)
        self.stub("bin", "wine")
        return game, self.settings_file(".wine", "drive_c", "Unreal", "System", "Unreal.ini"), ["start", "/min"]

    def wine_route(self):
        """Lutris's prefix registers nothing: "wine .../Unreal.exe ADDRESS"."""
        prefix = self.prefix("Games", "unreal")
        game = self.game("Games", "unreal", "drive_c", "Unreal")
        self.file("Games", "unreal", "drive_c", "Unreal", "System", "UnrealI.int", content=TEXTS)
        self.stub(".local", "share", "lutris", "runners", "wine", "lutris-7.2-2-x86_64", "bin", "wine")
        self.file(".local", "share", "lutris", "games", "unreal-1700000000.yml",
                  content=f"game:\n  exe: {game}/System/Unreal.exe\n  prefix: {prefix}\n"
                          "name: Unreal\nrunner: wine\nwine:\n  version: lutris-7.2-2-x86_64\n")
        return game, self.settings_file("Games", "unreal", "drive_c", "Unreal", "System", "Unreal.ini"), \
            [f"{game}/System/Unreal.exe"]

    def native_route(self):
        """A native build: its own program, "unreal-bin-amd64 ADDRESS"."""
        game = self.path(".local", "share", "OldUnreal", "UnrealGold")
        for name in ("DM-Deck16.unr", "DK-Gloom.unr", "Entry.unr"):
            self.file(".local", "share", "OldUnreal", "UnrealGold", "Maps", name)
        self.file(".local", "share", "OldUnreal", "UnrealGold", "System", "UnrealI.int", content=TEXTS)
        self.stub(".local", "share", "OldUnreal", "UnrealGold", "System64", "unreal-bin-amd64")
        return game, self.settings_file(".local", "share", "OldUnreal", "UnrealGold", "System64", "UnrealLinux.ini"), []

    def started(self):
        wait_for(lambda: os.path.exists(self.record), what="the game to start")
        with open(self.record, "rb") as recorded:
            return [argument.decode() for argument in recorded.read().split(b"\0")[:-1]]

    def assert_match(self, arguments, before, address_options):
        self.assertEqual(arguments[:-1], before)
        address = arguments[-1]
        self.assertEqual(sum(argument.startswith("unreal://") for argument in arguments), 1)
        map_name, *options = address.split("?")
        self.assertEqual(map_name, "unreal://DM-Deck16.unr")
        self.assertEqual(set(options), address_options)
        self.assertEqual(len(options), len(address_options))

    def assert_bots(self, settings, bots, listen):
        with open(settings, "rb") as written:
            content = written.read()
        added = b"\r\nbMultiPlayerBots=True" if listen else b""
        self.assertEqual(content, SETTINGS.replace(b"InitialBots=2", b"InitialBots=%d%s" % (bots, added)))

    def play(self, game, *options):
        return subprocess.run([TARNWICK, "--play", os.path.join(game, "Maps", "DM-Deck16.unr"), *options],
                              env=self.environment, capture_output=True, text=True, timeout=30)

    def test_every_route_gets_one_address_with_the_options(self):
        for route in (self.handler_route, self.wine_route, self.native_route):
            with self.subTest(route.__name__):
                game, settings, before = route()
                done = self.play(game, *OPTIONS)
                self.assertEqual(done.returncode, 0, done.stderr)
                self.assert_match(self.started(), before, CHOSEN)
                self.assert_bots(settings, 8, listen=True)
                os.remove(self.record)
                subprocess.run(["rm", "-rf", self.home], check=True)

    def test_a_dry_run_prints_and_changes_nothing(self):
        game, settings, _ = self.native_route()
        done = self.play(game, "--dry-run", *OPTIONS)
        self.assertEqual(done.returncode, 0, done.stderr)
        program = self.path(".local", "share", "OldUnreal", "UnrealGold", "System64", "unreal-bin-amd64")
        self.assertEqual(done.stdout.splitlines(), [
            program, os.path.dirname(program),
            "unreal://DM-Deck16.unr?Game=UnrealI.DarkMatch?Difficulty=2?Mutator=Arena.Rockets?Listen",
            f"{settings}: InitialBots=8", f"{settings}: bMultiPlayerBots=True"])
        time.sleep(0.5)
        self.assertFalse(os.path.exists(self.record))
        with open(settings, "rb") as kept:
            self.assertEqual(kept.read(), SETTINGS)
        # A mutator named again, in any letter case, is handed over once.
        done = self.play(game, "--dry-run", "--mutators", "Arena.Rockets,arena.rockets,ARENA.ROCKETS")
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(done.stdout.splitlines()[2], "unreal://DM-Deck16.unr?Mutator=Arena.Rockets")

    def test_refusals_start_and_change_nothing(self):
        game, settings, _ = self.native_route()
        self.file(".local", "share", "OldUnreal", "UnrealGold", "System", "UPak.int", content=(
            "[Public]\r\nObject=(Name=UPak.CreditsGame,Class=Class,MetaClass=Engine.GameInfo)\r\n"
            "Object=(Name=UPak.UPakCoopGame,Class=Class,MetaClass=Engine.GameInfo)\r\n"))
        for options, status, told in (
                (["--game", "UPak.CreditsGame"], 2, "lists no game type"),
                (["--game", "UPak.UPakCoopGame", "--bots", "3"], 2, "This game type has no bots."),
                (["--game", "UPak.UPakCoopGame"], 0, None),
                (["--bots", ""], 2, "--bots takes 0 to 31, not \"\""),
                (["--difficulty", ""], 2, "--difficulty takes 0 to 3"),
                (["--game", ""], 2, "lists no game type"),
                (["--mutators", ""], 2, "--mutators takes classes"),
                (["--difficulty", "4"], 2, "--difficulty takes 0 to 3"),
                (["--bots", "32"], 2, "--bots takes 0 to 31"),
                (["--game", "Pkg.Unlisted"], 2, "lists no game type"),
                (["--mutators", "Pkg.X?Listen"], 2, "lists no mutator"),
                (["--listen"], 0, None)):
            with self.subTest(options=options):
                done = self.play(game, "--dry-run", *options)
                self.assertEqual(done.returncode, status, done.stderr)
                if told:
                    self.assertIn(told, done.stderr)
        os.chmod(settings, 0o444)
        done = self.play(game, "--bots", "5")
        self.assertEqual(done.returncode, 1)
        self.assertIn(f"{settings}: read-only", done.stderr)
        time.sleep(0.5)
        self.assertFalse(os.path.exists(self.record))
        with open(settings, "rb") as kept:
            self.assertEqual(kept.read(), SETTINGS)

    def test_the_dialog_starts_the_match_and_a_double_click_the_map(self):
        game, settings, _ = self.native_route()
        app = self.start(None, {**self.environment, "XDG_CONFIG_HOME": self.path(".config")})
        app.window_id()
        app.double_click(app.find("list item", "DM-Deck16.unr"))
        self.assertEqual(self.started(), ["unreal://DM-Deck16.unr"])
        os.remove(self.record)
        with open(settings, "rb") as kept:
            self.assertEqual(kept.read(), SETTINGS)

        app.click(app.find("list item", "DM-Deck16.unr"))
        xdotool("key", "ctrl+Return")
        dialog = app.find(None, "Play DM-Deck16.unr")
        wait_for(lambda: not app.shown(), what="the main window to step aside")
        # From the keyboard alone: the next game type, Hard, 5 bots, the first mutator, Play.
        for keys in (["Down"], ["Tab", "Down"], ["Tab", "ctrl+a", "5"], ["Tab", "space"], ["Return"]):
            xdotool("key", "--delay", "80", *keys)
        del dialog
        self.assert_match(self.started(), [], {"Game=UnrealI.DarkMatch", "Difficulty=2", "Mutator=Arena.Rockets"})
        self.assert_bots(settings, 5, listen=False)
        wait_for(app.shown, what="the main window back")

    def test_another_programs_handler_never_takes_the_match(self):
        """Unreal Tournament in the same prefix registers unreal:// too: a double click and the
        dialog's "Play" start this installation's program, and the dialog opens at the
        player's 8 bots, leaving the settings file as it was."""
        self.prefix(".wine", registry="WINE REGISTRY Version 2\n\n"
                    "[Software\\\\Classes\\\\unreal\\\\shell\\\\open\\\\command] 1\n"
                    "@=\"\\\"C:\\\\UnrealTournament\\\\System\\\\UnrealTournament.exe\\\" \\\"%1\\\"\"\n")
        self.file(".wine", "drive_c", "UnrealTournament", "System", "UnrealTournament.exe")
        game = self.game(".wine", "drive_c", "Unreal")
        self.file(".wine", "drive_c", "Unreal", "System", "UnrealI.int", content=TEXTS)
        settings = self.settings_file(".wine", "drive_c", "Unreal", "System", "Unreal.ini")
        with open(settings, "wb") as out:
            out.write(SETTINGS.replace(b"InitialBots=2", b"InitialBots=8"))
        with open(settings, "rb") as written:
            before = written.read()
        self.stub("bin", "wine")
        program = os.path.join(game, "System", "Unreal.exe")

        app = self.start(self.path(".wine"), {**self.environment, "XDG_CONFIG_HOME": self.path(".config")})
        app.window_id()
        app.double_click(app.find("list item", "DM-Deck16.unr"))
        self.assertEqual(self.started(), [program, "unreal://DM-Deck16.unr"])
        os.remove(self.record)

        app.click(app.find("list item", "DM-Deck16.unr"))
        xdotool("key", "ctrl+Return")
        dialog = app.find(None, "Play DM-Deck16.unr")
        bots = app.find("spin button", "Bots", node=dialog)
        self.assertEqual(bots.get_current_value(), 8)
        xdotool("key", "Return")
        self.assertEqual(self.started(), [program, "unreal://DM-Deck16.unr?Difficulty=1"])
        with open(settings, "rb") as kept:
            self.assertEqual(kept.read(), before)
        wait_for(app.shown, what="the main window back")


if __name__ == "__main__":
    unittest.main()
