"""Downloads installed: a zip dropped on the window from another program (XDND) lands where the
game looks and the map list shows the map; `--install` prints a line per file and its status."""
import gzip
import hashlib
import io
import os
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


if __name__ == "__main__":
    unittest.main()
