"""Starting a map from the real window: the system launcher gets exactly the address, and
a launch that cannot start tells the user and leaves the program running."""
import os
import stat
import unittest

from tarnwick_e2e import TarnwickTest, sample_prefix, wait_for


class LaunchTest(TarnwickTest):
    def stub_launcher(self):
        folder = os.path.join(self.folder, "bin")
        os.makedirs(folder)
        record = os.path.join(self.folder, "launched")
        script = os.path.join(folder, "start.exe")
        with open(script, "w") as out:
            out.write(f"#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > '{record}.tmp'\n"
                      f"/bin/mv '{record}.tmp' '{record}'\n")
        os.chmod(script, stat.S_IRWXU)
        return folder, record

    def test_double_click_hands_the_address_to_the_launcher(self):
        folder, record = self.stub_launcher()
        app = self.start(sample_prefix(os.path.join(self.folder, "prefix")), {"PATH": folder + ":/usr/bin:/bin"})
        app.window_id()
        app.double_click(app.find("list item", "Briarkeep.unr"))
        wait_for(lambda: os.path.exists(record), what="the launcher to run")
        with open(record, "rb") as launched:
            arguments = launched.read().split(b"\0")[:-1]
        self.assertEqual(arguments, [b"unreal://Briarkeep.unr"])
        self.assertTrue(app.alive())

    def test_failed_launch_is_reported_and_the_program_goes_on(self):
        app = self.start(sample_prefix(os.path.join(self.folder, "prefix")), {"PATH": "/nonexistent"})
        app.window_id()
        app.double_click(app.find("list item", "DK-Gloomwell.unr"))
        box = app.find(None, "Cannot Start Level")
        self.assertTrue(any("start.exe unreal://DK-Gloomwell.unr" in label.get_name()
                            for label in app.find_all("label", node=box)))
        app.press(app.find("push button", "OK", box))
        wait_for(lambda: not app.find_all(None, "Cannot Start Level"), what="the box to close")
        app.window_id()
        self.assertTrue(app.alive())


if __name__ == "__main__":
    unittest.main()
