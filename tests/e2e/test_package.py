"""The program as the Debian package installs it: it starts on a sample installation, shows its
maps, and ends with status 0 on "Exit ?" answered Yes."""
import os
import unittest

from tarnwick_e2e import TarnwickTest, sample_prefix, wait_for, xdotool


class InstalledProgramTest(TarnwickTest):
    def test_starts_and_exits(self):
        app = self.start(sample_prefix(os.path.join(self.folder, "prefix")))
        app.window_id()
        self.assertEqual(app.label_text("Location of Maps"), "Location of Maps: C:\\Unreal\\Maps")
        self.assertEqual(app.label_text("12 "), "12 maps in this selection")
        def windows():
            return set(xdotool("search", "--all", "--onlyvisible", "--pid", app.process.pid).split())
        before = windows()
        app.click(app.find("label", "Options"))
        wait_for(lambda: windows() - before, what="the menu")
        xdotool("key", "--delay", 100, "Up", "Return")
        box = app.find(None, "Exit Program for real?")
        app.press(app.find("push button", "Yes", box))
        self.assertEqual(app.process.wait(timeout=10), 0)


if __name__ == "__main__":
    unittest.main()
