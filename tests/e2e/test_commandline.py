"""The command line, with and without a display: help and the version print and end, an
unknown option is refused before any window opens."""
import json
import os
import shutil
import subprocess
import tempfile
import unittest

from tarnwick_e2e import HomeFiles

TARNWICK = os.environ["TARNWICK"]


def run(*arguments, display=True):
    environment = dict(os.environ)
    if not display:
        environment.pop("DISPLAY", None)
        environment.pop("WAYLAND_DISPLAY", None)
    # A window would keep the program running past the timeout.
    return subprocess.run([TARNWICK, *arguments], env=environment, capture_output=True, text=True, timeout=20)


class CommandLineTest(unittest.TestCase):
    def test_help_and_version_print_and_end(self):
        for display in (True, False):
            for option in ("--help", "-h"):
                done = run(option, display=display)
                self.assertEqual(done.returncode, 0, done.stderr)
                for listed in ("--installations", "--map-info", "--check-maps", "--install", "--version"):
                    self.assertIn(listed, done.stdout)
            for option in ("--version", "-v"):
                done = run(option, display=display)
                self.assertEqual(done.returncode, 0, done.stderr)
                self.assertRegex(done.stdout, r"^tarnwick \d+\.\d+\n$")

    def test_an_unknown_option_is_refused_without_a_window(self):
        for arguments in (["--bogus"], ["-x"], ["--map-info"], ["--install"]):
            done = run(*arguments)
            self.assertNotEqual(done.returncode, 0, arguments)
            self.assertEqual(done.stdout, "")
            self.assertIn("tarnwick --help", done.stderr)

    def test_the_manual_page_lists_every_option(self):
        page = os.path.join(os.path.dirname(__file__), "..", "..", "resources", "tarnwick.6")
        with open(page) as source:
            text = source.read().replace("\\-", "-")
        for option in ("--help", "--version", "--installations", "--map-info", "--check-maps", "--install", "--installed",
                       "--uninstall", "--find", "--sort", "--random"):
            self.assertIn(option, text)



class HostileHomeTest(unittest.TestCase, HomeFiles):
    """`tarnwick --installations` runs at every start: on a home with every launcher at once and
    one hostile file of each kind, it finds the right games. (Its processor time and memory are
    measured by bench_finder.)"""

    def setUp(self):
        self.home = tempfile.mkdtemp(prefix="tarnwick-home-")

    def tearDown(self):
        shutil.rmtree(self.home, ignore_errors=True)

    def test_every_launcher_and_hostile_files(self):
        # A registry of 300 KB with no blank line between its keys, every one a game's key.
        keys = "".join(f"[Software\\\\Unreal Technology\\\\Installed Apps\\\\U{i}] 1700000000\n"
                       f"\"Folder\"=\"C:\\\\Nowhere{i}\"\n" for i in range(4000))
        self.prefix(".wine", registry="WINE REGISTRY Version 2\n\n" + keys
                    + "[Software\\\\Unreal Technology\\\\Installed Apps\\\\Unreal] 1\n\"Folder\"=\"C:\\\\UnrealGold\"\n")
        expected = [self.game(".wine", "drive_c", "UnrealGold")]
        # Lutris: a game, a file of 16 MB and one that is a link into /proc.
        lutris = self.prefix("Games", "unreal-gold")
        expected.append(self.game("Games", "unreal-gold", "drive_c", "Unreal Gold"))
        self.file(".local", "share", "lutris", "games", "unreal-gold.yml",
                  content=f"game:\n  exe: {expected[-1]}/System/Unreal.exe\n  prefix: {lutris}\nrunner: wine\n")
        self.file(".local", "share", "lutris", "games", "huge.yml",
                  content="".join(f"key{i}: [{i}, {{a: b}}]\n" for i in range(700000)))
        os.symlink("/proc/self/pagemap", self.path(".local", "share", "lutris", "games", "endless.yml"))
        # Bottles.
        self.prefix(".local", "share", "bottles", "bottles", "Games")
        expected.append(self.game(".local", "share", "bottles", "bottles", "Games", "drive_c", "Unreal"))
        # Heroic, its list of games a link into /proc in its Flatpak's place.
        expected.append(self.game("Games", "Heroic", "Unreal Gold"))
        heroic = self.prefix("Games", "Heroic", "Prefixes", "default", "Unreal Gold")
        self.file(".config", "heroic", "gog_store", "installed.json",
                  content=json.dumps({"installed": [{"appName": "1207658691", "install_path": expected[-1]}]}))
        self.file(".config", "heroic", "GamesConfig", "1207658691.json",
                  content=json.dumps({"1207658691": {"winePrefix": heroic,
                                                     "wineVersion": {"bin": "/bin/true", "type": "wine"}}}))
        os.makedirs(self.path(".var", "app", "com.heroicgameslauncher.hgl", "config", "heroic", "gog_store"))
        os.symlink("/proc/self/pagemap",
                   self.path(".var", "app", "com.heroicgameslauncher.hgl", "config", "heroic", "gog_store", "installed.json"))
        # Steam.
        self.file(".local", "share", "Steam", "steamapps", "libraryfolders.vdf",
                  content=f"\"libraryfolders\" {{ \"1\" {{ \"path\" \"{self.path('Library')}\" }} }}\n")
        expected.append(self.game("Library", "steamapps", "common", "Unreal Gold"))
        # The native build.
        self.file(".local", "share", "OldUnreal", "UnrealGold", "Maps", "DM-Deck16.unr")
        self.file(".local", "share", "OldUnreal", "UnrealGold", "System64", "unreal-bin-amd64")
        os.chmod(self.path(".local", "share", "OldUnreal", "UnrealGold", "System64", "unreal-bin-amd64"), 0o755)
        expected.append(self.path(".local", "share", "OldUnreal", "UnrealGold"))

        environment = {"HOME": self.home, "PATH": "/usr/bin:/bin"}
        done = subprocess.run([TARNWICK, "--installations"], env=environment, capture_output=True, text=True, timeout=60)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(done.stdout.splitlines(), expected)

    def test_a_home_named_in_latin1(self):
        """HOME is read as the bytes it is, not as text: a home named in Latin-1 has its game."""
        home = os.fsencode(self.home) + b"/Caf\xe9"
        self.home = os.fsdecode(home)
        self.prefix(".wine")
        game = self.game(".wine", "drive_c", "Unreal")
        done = subprocess.run([TARNWICK, "--installations"], env={b"HOME": home, b"PATH": b"/usr/bin:/bin"},
                              capture_output=True, timeout=60)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(done.stdout, os.fsencode(game) + b"\n")

    def test_one_folder_named_thousands_of_times(self):
        """Steam's list, Heroic's and the registry each name one folder of 10,000 entries 3,000
        times; the game named after them is still found."""
        big = self.prefix(".wine") + "/drive_c/Big"
        os.makedirs(big)
        for i in range(10000):
            open(os.path.join(big, f"entry{i}"), "w").close()
        registry = "WINE REGISTRY Version 2\n\n" + "".join(
            f"[Software\\\\Unreal Technology\\\\Installed Apps\\\\U{i}] 1\n\"Folder\"=\"C:\\\\Big\"\n" for i in range(3000))
        self.file(".wine", "system.reg", content=registry
                  + "[Software\\\\Unreal Technology\\\\Installed Apps\\\\Unreal] 1\n\"Folder\"=\"C:\\\\UnrealGold\"\n")
        expected = [self.game(".wine", "drive_c", "UnrealGold")]
        self.file(".local", "share", "Steam", "steamapps", "libraryfolders.vdf", content="\"libraryfolders\" {\n" + "".join(
            f"\"{i}\" {{ \"path\" \"{big}\" }}\n" for i in range(3000)) + "}\n")
        self.file(".config", "heroic", "gog_store", "installed.json", content=json.dumps(
            {"installed": [{"appName": f"a{i}", "install_path": big} for i in range(3000)]}))
        done = subprocess.run([TARNWICK, "--installations"], env={"HOME": self.home, "PATH": "/usr/bin:/bin"},
                              capture_output=True, text=True, timeout=60)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(done.stdout.splitlines(), expected)


if __name__ == "__main__":
    unittest.main()
