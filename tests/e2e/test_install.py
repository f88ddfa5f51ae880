"""Downloads installed: a zip dropped on the window from another program (XDND) lands where the
game looks and the map list shows the map; `--install` prints a line per file and its status."""
import gzip
import hashlib
import io
import os
import random
import subprocess
import unittest
import zipfile

from tarnwick_e2e import HomeFiles, TarnwickTest, wait_for, xdotool
from xdnd import drop_files

TARNWICK = os.environ["TARNWICK"]
DATA = os.path.join(os.path.dirname(__file__), "..", "data", "maps")
SETTINGS = ("[Core.System]\r\nPaths[0]=..\\System\\*.u\r\nPaths[1]=..\\Maps\\*.unr\r\n"
            "Paths[2]=..\\Textures\\*.utx\r\nPaths[3]=..\\Sounds\\*.uax\r\n")


def real_map():
    with gzip.open(os.path.join(DATA, "SCR-CityStreet.unr.gz")) as packed:
        return packed.read()


class InstallTest(TarnwickTest, HomeFiles):
    def setUp(self):
        super().setUp()
        self.home = os.path.join(self.folder, "home")
        self.environment = {"HOME": self.home, "PATH": "/usr/bin:/bin"}
        self.file(".wine", "system.reg", content="WINE REGISTRY Version 2\n\n"
                  "[Software\\\\Unreal Technology\\\\Installed Apps\\\\Unreal] 1\n\"Folder\"=\"C:\\\\Unreal\"\n")
        os.makedirs(self.path(".wine", "dosdevices"))
        os.symlink("../drive_c", self.path(".wine", "dosdevices", "c:"))
        self.game_folder = self.game(".wine", "drive_c", "Unreal")
        self.file(".wine", "drive_c", "Unreal", "System", "Unreal.ini", content=SETTINGS)
        os.makedirs(self.path(".wine", "drive_c", "Unreal", "Textures"))

    def download(self, name, entries):
        buffer = io.BytesIO()
        with zipfile.ZipFile(buffer, "w", zipfile.ZIP_DEFLATED) as archive:
            for entry, content in entries:
                archive.writestr(entry, content)
        path = os.path.join(self.folder, name)
        with open(path, "wb") as out:
            out.write(buffer.getvalue())
        return path

    def map_pack(self):
        return self.download("SCR-CityStreet.zip", [("SCR-CityStreet/SCR-CityStreet.unr", real_map()),
                                                    ("SCR-CityStreet/city.utx", b"textures"),
                                                    ("SCR-CityStreet/ReadMe.txt", b"A street of the city.\r\n")])

    def listing(self):
        entries = []
        for folder, _, files in os.walk(self.game_folder):
            for name in files:
                with open(os.path.join(folder, name), "rb") as content:
                    entries.append((os.path.relpath(os.path.join(folder, name), self.game_folder),
                                    hashlib.sha256(content.read()).hexdigest()))
        return sorted(entries)

    def install(self, *files):
        return subprocess.run([TARNWICK, "--install", *files], env=self.environment, capture_output=True, text=True,
                              timeout=30)

    def test_install_prints_a_line_per_file_and_its_status(self):
        done = self.install(self.map_pack())
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(done.stdout.splitlines(), ["installed Maps/SCR-CityStreet.unr", "installed Textures/city.utx",
                                                    "installed Help/ReadMe.txt"])
        with open(os.path.join(self.game_folder, "Maps", "SCR-CityStreet.unr"), "rb") as installed:
            self.assertEqual(installed.read(), real_map())

        again = self.install(self.map_pack())
        self.assertEqual(again.returncode, 0, again.stderr)
        self.assertEqual(again.stdout.splitlines(), [
            "skipped SCR-CityStreet/SCR-CityStreet.unr: already installed",
            "skipped SCR-CityStreet/city.utx: already installed",
            "skipped SCR-CityStreet/ReadMe.txt: already installed"])

        before = self.listing()
        hostile = self.install(self.download("Hostile.zip", [("DM-Fine.unr", b"map"), ("../../System/Evil.u", b"code")]))
        self.assertEqual(hostile.returncode, 1)
        self.assertEqual(hostile.stdout.splitlines(), [
            "skipped ../../System/Evil.u: a path that leads out of its folder (..)",
            "skipped Hostile.zip: nothing of it was installed"])
        self.assertEqual(self.listing(), before)

    def run_tarnwick(self, *arguments):
        return subprocess.run([TARNWICK, *arguments], env=self.environment, capture_output=True, text=True, timeout=60)

    def test_installed_and_uninstall_round_trip_to_an_identical_game_folder(self):
        before = self.listing()
        self.assertEqual(self.install(self.map_pack()).returncode, 0)
        self.assertEqual(self.install(self.download("Extra.zip", [("DM-Extra.unr", b"extra")])).returncode, 0)
        listed = self.run_tarnwick("--installed")
        self.assertEqual(listed.returncode, 0, listed.stderr)
        names = [line.split("\t") for line in listed.stdout.splitlines()]
        self.assertEqual([(fields[0], fields[2]) for fields in names], [("SCR-CityStreet.zip", "3"), ("Extra.zip", "1")])
        self.assertTrue(all(len(fields[1]) >= 19 for fields in names), names)

        for name in ("SCR-CityStreet.zip", "Extra.zip"):
            removed = self.run_tarnwick("--uninstall", name)
            self.assertEqual(removed.returncode, 0, removed.stderr)
            self.assertTrue(all(line.startswith("removed ") for line in removed.stdout.splitlines()), removed.stdout)
        self.assertEqual(self.listing(), before)
        self.assertFalse(os.path.exists(os.path.join(self.game_folder, "Help")))
        self.assertEqual(self.run_tarnwick("--installed").stdout, "")

        unknown = self.run_tarnwick("--uninstall", "Extra.zip")
        self.assertEqual(unknown.returncode, 1)
        self.assertIn("no download named Extra.zip is recorded", unknown.stderr)

    def test_two_installs_of_overlapping_archives_at_once_end_with_one_installed_and_one_told(self):
        # A megabyte each that does not compress, so that both run long enough to meet.
        same = [random.Random(seed).randbytes(1 << 20) for seed in (1, 2)]
        first = self.download("First.zip", [("DM-Same.unr", same[0]), ("DM-First.unr", b"1")])
        second = self.download("Second.zip", [("DM-Same.unr", same[1]), ("DM-Second.unr", b"2")])
        running = [subprocess.Popen([TARNWICK, "--install", archive], env=self.environment, stdout=subprocess.PIPE,
                                    stderr=subprocess.PIPE, text=True) for archive in (first, second)]
        results = [(process.wait(timeout=60), process.stdout.read()) for process in running]
        for process in running:
            process.stdout.close()
            process.stderr.close()
        self.assertEqual(sorted(status for status, _ in results), [0, 1], results)
        winner = 0 if results[0][0] == 0 else 1
        told = results[1 - winner][1]
        self.assertIn("Maps/DM-Same.unr is there already with other bytes, and is not replaced", told)
        maps = sorted(os.listdir(os.path.join(self.game_folder, "Maps")))
        self.assertEqual(maps, sorted(["DM-Deck16.unr", "DK-Gloom.unr", "Entry.unr", "DM-Same.unr",
                                       ["DM-First.unr", "DM-Second.unr"][winner]]))
        with open(os.path.join(self.game_folder, "Maps", "DM-Same.unr"), "rb") as installed:
            self.assertEqual(installed.read(), same[winner])

    def test_a_zip_dropped_on_the_window_is_installed_and_listed(self):
        app = self.start(None, self.environment)
        window = app.window_id()
        app.find("list item", "DM-Deck16.unr")
        x, y, width, height = app.geometry()
        self.assertTrue(drop_files(window, x + width // 2, y + height // 2, [self.map_pack()]),
                        "the window took no drop")
        box = app.find(None, "Install Maps")
        self.assertFalse(app.shown(), "the main window stays in sight behind the box")
        texts = [label.get_name() for label in app.find_all("label", node=box)]
        self.assertTrue(any("installed Maps/SCR-CityStreet.unr" in text for text in texts), texts)
        xdotool("key", "Return")
        wait_for(app.shown, what="the main window back")
        app.find("list item", "SCR-CityStreet.unr")
        self.assertTrue(os.path.exists(os.path.join(self.game_folder, "Help", "ReadMe.txt")))

    def test_files_the_program_is_opened_with_are_installed(self):
        """As a file manager's "Open with Tarnwick" starts it: the window opens and installs them."""
        app = self.start(None, self.environment, [self.map_pack()])
        box = app.find(None, "Install Maps")
        texts = [label.get_name() for label in app.find_all("label", node=box)]
        self.assertTrue(any("installed Textures/city.utx" in text for text in texts), texts)
        xdotool("key", "Return")
        wait_for(app.shown, what="the main window")
        app.find("list item", "SCR-CityStreet.unr")

    def test_a_second_start_hands_its_files_to_the_running_window(self):
        """As "Open with Tarnwick" does while the window runs: no second window, the first installs."""
        app = self.start(None, self.environment)
        app.window_id()
        app.find("list item", "DM-Deck16.unr")
        handed = subprocess.run([TARNWICK, self.map_pack()], env={**os.environ, **self.environment}, capture_output=True,
                                text=True, timeout=30)
        self.assertEqual(handed.returncode, 0, handed.stderr)
        box = app.find(None, "Install Maps")
        texts = [label.get_name() for label in app.find_all("label", node=box)]
        self.assertTrue(any("installed Maps/SCR-CityStreet.unr" in text for text in texts), texts)
        windows = xdotool("search", "--all", "--name", "^(Unreal|Install Maps)").split()
        owners = {xdotool("getwindowpid", window).strip() for window in windows}
        self.assertEqual(owners, {str(app.process.pid)})
        xdotool("key", "Return")
        wait_for(app.shown, what="the main window back")
        app.find("list item", "SCR-CityStreet.unr")


if __name__ == "__main__":
    unittest.main()
