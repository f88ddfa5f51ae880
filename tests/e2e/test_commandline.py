"""The command line, with and without a display: help and the version print and end, an
unknown option is refused before any window opens."""
import os
import subprocess
import unittest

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
                for listed in ("--installations", "--map-info", "--version"):
                    self.assertIn(listed, done.stdout)
            for option in ("--version", "-v"):
                done = run(option, display=display)
                self.assertEqual(done.returncode, 0, done.stderr)
                self.assertRegex(done.stdout, r"^tarnwick \d+\.\d+\n$")

    def test_an_unknown_option_is_refused_without_a_window(self):
        for arguments in (["--bogus"], ["-x"], ["a-map.unr"], ["--map-info"]):
            done = run(*arguments)
            self.assertNotEqual(done.returncode, 0, arguments)
            self.assertEqual(done.stdout, "")
            self.assertIn("tarnwick --help", done.stderr)

    def test_the_manual_page_lists_every_option(self):
        page = os.path.join(os.path.dirname(__file__), "..", "..", "resources", "tarnwick.6")
        with open(page) as source:
            text = source.read().replace("\\-", "-")
        for option in ("--help", "--version", "--installations", "--map-info"):
            self.assertIn(option, text)


if __name__ == "__main__":
    unittest.main()
