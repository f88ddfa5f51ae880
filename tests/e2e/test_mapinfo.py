"""What a map file tells of itself, seen by a user: resting the pointer on a map shows its
title and author, a screen reader hears them with the row, and --map-info prints them."""
import gzip
import os
import subprocess
import unittest

from tarnwick_e2e import TarnwickTest, sample_prefix, wait_for, xdotool

REAL_MAP = os.path.join(os.path.dirname(__file__), "..", "data", "maps", "SCR-CityStreet.unr.gz")
AUTHOR = 'Kenneth "Shrimp" Watson'


def real_map(title=b"City Street"):
    """The real map, its title changed in place to another of the same length."""
    data = gzip.open(REAL_MAP).read()
    return data.replace(b"\x0cCity Street\x00", b"\x0c" + title + b"\x00")


def sparse_map(path):
    """The real map with its name table moved to its end, a million names long, and the file
    made 100 GB by a hole: a file that cost nothing to make and claims everything."""
    data = bytearray(real_map())
    data[12:16] = (1 << 20).to_bytes(4, "little")
    data[16:20] = len(data).to_bytes(4, "little")
    with open(path, "wb") as out:
        out.write(data)
        out.truncate(100 << 30)


class MapInfoTest(TarnwickTest):
    def start_on_maps(self):
        prefix = sample_prefix(os.path.join(self.folder, "prefix"))
        maps = os.path.join(prefix, "drive_c", "Unreal", "Maps")
        with open(os.path.join(maps, "AA-CityStreet.unr"), "wb") as out:
            out.write(real_map())
        with open(os.path.join(maps, "AB-Markup.unr"), "wb") as out:
            out.write(real_map(b"<i>Ci</i>ty"))
        sparse_map(os.path.join(maps, "AC-Sparse.unr"))
        app = self.start(prefix)
        app.window_id()
        return app

    def rest_on(self, app, name):
        item = app.find("list item", name)
        extents = item.get_extents(0)  # screen coordinates
        xdotool("mousemove", extents.x + extents.width // 2, extents.y + extents.height // 2)
        return item

    def test_resting_on_a_map_shows_its_title_and_author(self):
        app = self.start_on_maps()
        self.rest_on(app, "AA-CityStreet.unr")
        app.find("label", "City Street", showing_only=True)
        app.find("label", "by " + AUTHOR, showing_only=True)
        # Moving to a map whose file tells nothing shows its name and says so.
        self.rest_on(app, "Briarkeep.unr")
        app.find("label", "No map information", showing_only=True)
        wait_for(lambda: not app.find_all("label", "City Street", showing_only=True), what="the first tip to go")

    def test_a_map_claiming_100_gb_is_a_map_without_information(self):
        app = self.start_on_maps()
        self.rest_on(app, "AC-Sparse.unr")
        app.find("label", "No map information", showing_only=True)
        self.assertTrue(app.alive())

    def test_a_map_that_needs_missing_packages_says_so(self):
        """Once the game's settings say where it looks, the real map, whose packages the sample
        lacks, tells in its tip and to a screen reader that it will not load."""
        prefix = sample_prefix(os.path.join(self.folder, "prefix"))
        with open(os.path.join(prefix, "system.reg"), "w") as out:  # a prefix as Wine makes it
            out.write("WINE REGISTRY Version 2\n")
        game = os.path.join(prefix, "drive_c", "Unreal")
        with open(os.path.join(game, "System", "Default.ini"), "w") as out:
            out.write("[Core.System]\r\nPaths[0]=..\\System\\*.u\r\nPaths[1]=..\\Maps\\*.unr\r\n")
        with open(os.path.join(game, "Maps", "AA-CityStreet.unr"), "wb") as out:
            out.write(real_map())
        app = self.start(prefix)
        app.window_id()
        needs = "needs Engine, Slums, city, NaliCast, AmbCity, UnrealShare, UTtech1, Soccer, GenFX, SkyBox, " \
                "SoccerScores, Scripted, genfluid, Course"
        self.rest_on(app, "AA-CityStreet.unr")
        app.find("label", "Will not load: " + needs, showing_only=True)
        item = app.find("list item", "AA-CityStreet.unr")
        wait_for(lambda: item.get_description() == f"City Street, by {AUTHOR}, will not load: {needs}",
                 what="the row's description")

    def test_markup_in_a_title_shows_as_written(self):
        app = self.start_on_maps()
        self.rest_on(app, "AB-Markup.unr")
        app.find("label", "<i>Ci</i>ty", showing_only=True)

    def test_a_screen_reader_hears_title_and_author_with_the_row(self):
        app = self.start_on_maps()
        item = app.find("list item", "AA-CityStreet.unr")
        wait_for(lambda: item.get_description() == "City Street, by " + AUTHOR, what="the row's description")

    def test_map_info_prints_the_fields_without_a_display(self):
        path = os.path.join(self.folder, "SCR-CityStreet.unr")
        with open(path, "wb") as out:
            out.write(real_map())
        # A home without the game: no installation holds the map.
        environment = {"HOME": self.folder, "PATH": os.environ["PATH"]}
        done = subprocess.run([os.environ["TARNWICK"], "--map-info", path], env=environment, capture_output=True,
                              timeout=30)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(done.stdout.decode(), f"{path}\tCity Street\t{AUTHOR}\t\tunknown\n")

        broken = os.path.join(self.folder, "Broken.unr")
        with open(broken, "w") as out:
            out.write("not a map")
        done = subprocess.run([os.environ["TARNWICK"], "--map-info", broken, path], env=environment,
                              capture_output=True, timeout=30)
        self.assertEqual(done.returncode, 1)
        self.assertEqual(done.stdout.decode().splitlines(),
                         [f"{broken}\t\t\t\t", f"{path}\tCity Street\t{AUTHOR}\t\tunknown"])
        self.assertIn("not a map we can read", done.stderr.decode())

        sparse = os.path.join(self.folder, "Sparse.unr")
        sparse_map(sparse)
        done = subprocess.run([os.environ["TARNWICK"], "--map-info", sparse, path], env=environment,
                              capture_output=True, timeout=60)
        self.assertEqual(done.returncode, 1, done.stderr)  # not killed by the allocation
        self.assertEqual(done.stdout.decode().splitlines(),
                         [f"{sparse}\t\t\t\tunknown", f"{path}\tCity Street\t{AUTHOR}\t\tunknown"])
        self.assertIn("the package holds no level", done.stderr.decode())

    def test_map_info_and_check_maps_tell_what_a_map_needs(self):
        """A game in ~/.wine, found before its first start (Default.ini), without any of the real
        map's fourteen packages: --map-info names them, and --check-maps names the map."""
        home = self.folder
        prefix = os.path.join(home, ".wine")
        game = os.path.join(prefix, "drive_c", "Unreal")
        for folder in ("System", "Maps", "Textures", "Sounds"):
            os.makedirs(os.path.join(game, folder))
        os.makedirs(os.path.join(prefix, "dosdevices"))
        os.symlink("../drive_c", os.path.join(prefix, "dosdevices", "c:"))
        with open(os.path.join(prefix, "system.reg"), "w") as out:
            out.write("WINE REGISTRY Version 2\n")
        open(os.path.join(game, "System", "Unreal.exe"), "w").close()
        with open(os.path.join(game, "System", "Default.ini"), "w") as out:
            out.write("[Core.System]\r\nPaths[0]=..\\System\\*.u\r\nPaths[1]=..\\Maps\\*.unr\r\n"
                      "Paths[2]=..\\Textures\\*.utx\r\nPaths[3]=..\\Sounds\\*.uax\r\n")
        map_path = os.path.join(game, "Maps", "SCR-CityStreet.unr")
        with open(map_path, "wb") as out:
            out.write(real_map())
        environment = {"HOME": home, "PATH": os.environ["PATH"]}
        done = subprocess.run([os.environ["TARNWICK"], "--map-info", map_path], env=environment, capture_output=True,
                              timeout=30)
        self.assertEqual(done.returncode, 0, done.stderr)
        fields = done.stdout.decode().rstrip("\n").split("\t")
        self.assertEqual(fields[:3], [map_path, "City Street", AUTHOR])
        self.assertEqual(fields[4], "needs Engine Slums city NaliCast AmbCity UnrealShare UTtech1 Soccer GenFX SkyBox "
                                    "SoccerScores Scripted genfluid Course")
        done = subprocess.run([os.environ["TARNWICK"], "--check-maps", os.path.join(game, "Maps")], env=environment,
                              capture_output=True, timeout=30)
        self.assertEqual(done.returncode, 1, done.stderr)
        self.assertEqual(done.stdout.decode(), f"{map_path}\t{fields[4]}\n")


if __name__ == "__main__":
    unittest.main()
