"""The main window as the window manager sees it: centred, shaped, on top, off the task
bar, and moved by dragging its surface with any button."""
import math
import os
import subprocess
import time
import unittest

from tarnwick_e2e import X11, TarnwickTest, sample_prefix, wait_for, xdotool


def inside(rectangles, x, y):
    return any(rx <= x < rx + w and ry <= y < ry + h for rx, ry, w, h in rectangles)


class WindowTest(TarnwickTest):
    def setUp(self):
        super().setUp()
        self.app = self.start(sample_prefix(os.path.join(self.folder, "prefix")))
        self.window = self.app.window_id()
        self.x11 = X11()

    def test_mapped_centred_at_its_size(self):
        x, y, width, height = self.app.geometry()
        self.assertEqual((width, height), (336, 361))
        self.assertEqual((x, y), ((1024 - 336) // 2, round((768 - 361) / 2)))

    def test_shape_is_two_rounded_rectangles(self):
        rectangles = self.x11.shape_rectangles(self.window)
        left = min(r[0] for r in rectangles)
        top = min(r[1] for r in rectangles)
        right = max(r[0] + r[2] for r in rectangles)
        bottom = max(r[1] + r[3] for r in rectangles)
        self.assertEqual((left, top, right, bottom), (19, 3, 318, 341))
        for point in [(160, 45), (160, 220), (19, 45), (310, 300)]:
            self.assertTrue(inside(rectangles, *point), point)
        for point in [(160, 92), (160, 95), (5, 200), (325, 200), (60, 350), (19, 3), (311, 341)]:
            self.assertFalse(inside(rectangles, *point), point)

    def test_on_top_and_off_the_task_bar_also_after_another_window_is_activated(self):
        states = wait_for(lambda: self.x11.atom_names(self.window, "_NET_WM_STATE") or None, what="window state")
        for state in ("_NET_WM_STATE_ABOVE", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"):
            self.assertIn(state, states)

        other = subprocess.Popen(["xmessage", "-geometry", "600x500+0+0", "another program"])
        try:
            other_id = int(wait_for(lambda: xdotool("search", "--all", "--onlyvisible", "--class", "Xmessage").split()[0],
                                    what="the other window"))
            xdotool("windowactivate", other_id)
            time.sleep(0.5)
            stacking = self.x11.stacking()
            frame_order = [w for w in stacking if w in (self.window, other_id)]
            self.assertEqual(frame_order[-1], self.window, "Tarnwick is not above the active window")
            self.assertIn("_NET_WM_STATE_ABOVE", self.x11.atom_names(self.window, "_NET_WM_STATE"))
        finally:
            other.kill()

    def test_dragging_the_surface_with_each_button_moves_the_window(self):
        for button in (1, 3, 2):
            with self.subTest(button=button):
                x, y, _, _ = self.app.geometry()
                grab = (x + 305, y + 250)  # the panel's surface, beside the file list
                xdotool("mousemove", *grab)
                time.sleep(0.2)
                xdotool("mousedown", button)
                for step in range(1, 6):
                    xdotool("mousemove", grab[0] + 8 * step, grab[1] + 6 * step)
                    time.sleep(0.05)
                xdotool("mouseup", button)
                wait_for(lambda: self.app.geometry()[:2] == (x + 40, y + 30), 5,
                         f"the window to follow button {button}")

    def test_window_declares_move_and_close_only(self):
        functions, move, close = 1, 4, 32
        self.assertEqual(self.x11.cardinals(self.window, "_MOTIF_WM_HINTS")[:3], [functions | 2, move | close, 0])
        actions = wait_for(lambda: self.x11.atom_names(self.window, "_NET_WM_ALLOWED_ACTIONS") or None,
                           what="the allowed actions")
        self.assertIn("_NET_WM_ACTION_CLOSE", actions)
        for offered in ("MAXIMIZE_HORZ", "MAXIMIZE_VERT", "SHADE", "RESIZE"):
            self.assertNotIn("_NET_WM_ACTION_" + offered, actions)

    def test_window_has_the_focus_at_start(self):
        wait_for(lambda: int(xdotool("getactivewindow")) == self.window, 5, "the window to take the focus")
        self.assertTrue(self.app.tab_to("push button", "Play Level"), "Tab never reached Play Level")

    def test_press_on_a_label_does_not_move_the_window(self):
        x, y, _, _ = self.app.geometry()
        xdotool("mousemove", x + 160, y + 310)  # the location line
        xdotool("mousedown", 1)
        xdotool("mousemove", x + 200, y + 340)
        xdotool("mouseup", 1)
        time.sleep(0.3)
        self.assertEqual(self.app.geometry()[:2], (x, y))


if __name__ == "__main__":
    unittest.main()


class ScaledOutlineTest(TarnwickTest):
    def test_outline_follows_the_screen_scale(self):
        for scale in (1.25, 1.5, 2):
            with self.subTest(scale=scale):
                app = self.start(sample_prefix(os.path.join(self.folder, f"prefix-{scale}")),
                                 {"QT_SCALE_FACTOR": str(scale)})
                window = app.window_id()
                rectangles = wait_for(lambda: X11().shape_rectangles(window), what="the outline")
                bounds = (min(r[0] for r in rectangles), min(r[1] for r in rectangles),
                          max(r[0] + r[2] for r in rectangles), max(r[1] + r[3] for r in rectangles))
                self.assertEqual(bounds, tuple(math.floor(v * scale + 0.5) for v in (19, 3, 318, 341)))
                # Down the middle: the title strip, the band between the shapes, the panel; no slit.
                middle = (bounds[0] + bounds[2]) // 2
                column = [inside(rectangles, middle, y) for y in range(bounds[3] + 1)]
                runs = sum(1 for y, hit in enumerate(column) if hit and (y == 0 or not column[y - 1]))
                self.assertEqual(runs, 2)
                self.assertFalse(inside(rectangles, middle, math.floor(93 * scale)))
                app.close()


class CloseDuringSearchTest(TarnwickTest):
    def test_alt_f4_during_a_long_search_ends_the_program(self):
        prefix = os.path.join(self.folder, "prefix")
        drive = os.path.join(prefix, "drive_c")
        # 120,000 folders: the search lasts seconds even on a fast machine.
        for top in range(240):
            for inner in range(500):
                os.makedirs(os.path.join(drive, f"Tree{top}", f"Folder{inner}"))
        open(os.path.join(drive, "Tree239", "Folder499", "DM-Last.unr"), "w").close()
        os.makedirs(os.path.join(prefix, "dosdevices"))
        os.symlink("../drive_c", os.path.join(prefix, "dosdevices", "c:"))
        app = self.start(prefix)
        prompt = app.find("dialog", "Locate Unreal Folder")
        app.press(app.find("push button", "Cancel", prompt))
        app.press(app.find("push button", "Yes", app.find(None, "Unreal Not Found")))
        wait_for(lambda: app.label_text("c:\\").startswith("c:\\tree"), what="the search to run")
        wait_for(lambda: "Tarnwick" in xdotool("getactivewindow", "getwindowname"), 5, "the window to take the focus")
        self.assertFalse(app.find_all("label", lambda text: text.startswith("Files Found")), "the search has ended")
        xdotool("key", "alt+F4")
        self.assertEqual(app.process.wait(timeout=10), 0)
