"""The run command's sample, as it makes it: its game types and mutators in the dialog, a map
that says what it needs, and its downloads dropped on the window."""
import os
import subprocess
import unittest

from tarnwick_e2e import TarnwickTest, sample_prefix, wait_for, xdotool
from xdnd import drop_files

TARNWICK = os.environ["TARNWICK"]


class SampleTest(TarnwickTest):
    def setUp(self):
        super().setUp()
        self.downloads = os.path.join(self.folder, "sample-downloads")
        self.prefix = sample_prefix(os.path.join(self.folder, "prefix"), "full", self.downloads)
        self.environment = {"HOME": os.path.join(self.folder, "home"), "XDG_CONFIG_HOME": os.path.join(self.folder, "config")}

    def test_the_dialog_lists_the_samples_game_types_and_mutators(self):
        app = self.start(self.prefix, self.environment)
        app.window_id()
        app.click(app.find("list item", "DM-Ashfall.unr"))
        xdotool("key", "ctrl+Return")
        dialog = app.find(None, "Play DM-Ashfall.unr")
        for mutator in ("Featherfall", "Lantern Light"):
            app.find("list item", mutator, node=dialog)
        names = {item.get_name() for item in app.find_all(None, None, node=dialog)}
        for game_type in ("DeathMatch", "Team Game", "Coop Game", "DarkMatch", "King of the Hill"):
            self.assertIn(game_type, names)
        xdotool("key", "Escape")
        wait_for(app.shown, what="the main window back")

    def test_a_map_that_needs_a_package_says_so(self):
        app = self.start(self.prefix, self.environment)
        app.window_id()
        item = app.find("list item", "REAL-Sunspire.unr")
        wait_for(lambda: item.get_description() == "Sunspire, by Bex Calloway, 8-12 players, will not load: needs Skyforge",
                 what="the row's description")
        ashfall = app.find("list item", "DM-Ashfall.unr")
        wait_for(lambda: ashfall.get_description() == "Ashfall, by Corvin Ashe, 4-8 players", what="a map that loads")

    def test_dropping_the_sample_zip_installs_it(self):
        app = self.start(self.prefix, self.environment)
        window = app.window_id()
        app.find("list item", "DM-Ashfall.unr")
        x, y, width, height = app.geometry()
        self.assertTrue(drop_files(window, x + width // 2, y + height // 2, [os.path.join(self.downloads, "DM-Saltmarsh.zip")]))
        box = app.find(None, "Install Maps")
        texts = [label.get_name() for label in app.find_all("label", node=box)]
        self.assertTrue(any("installed Maps/DM-Saltmarsh.unr" in text for text in texts), texts)
        xdotool("key", "Return")
        wait_for(app.shown, what="the main window back")
        app.find("list item", "DM-Saltmarsh.unr")

    def test_the_umod_installs_from_the_command_line(self):
        done = subprocess.run([TARNWICK, "--install", os.path.join(self.downloads, "DK-Lowlight.umod")],
                              env={**os.environ, **self.environment, "WINEPREFIX": self.prefix}, capture_output=True,
                              text=True, timeout=30)
        self.assertEqual((done.returncode, done.stdout), (0, "installed Maps/DK-Lowlight.unr\n"), done.stderr)

    def test_a_game_folder_no_finder_names_is_an_installation_by_its_layout(self):
        """With an empty home and no prefix set, the sample's game folder is found by its layout:
        its maps are checked against its own settings and packages."""
        maps = os.path.join(self.prefix, "drive_c", "Unreal", "Maps")
        env = {key: value for key, value in os.environ.items() if key != "WINEPREFIX"}
        done = subprocess.run([TARNWICK, "--map-info", os.path.join(maps, "REAL-Sunspire.unr"), os.path.join(maps, "DM-Ashfall.unr")],
                              env={**env, "HOME": os.path.join(self.folder, "empty-home")}, capture_output=True, text=True,
                              timeout=30)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual([line.split("\t")[-1] for line in done.stdout.splitlines()], ["needs Skyforge", "ok"])


if __name__ == "__main__":
    unittest.main()
