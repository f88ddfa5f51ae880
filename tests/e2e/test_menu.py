"""The options menu and its dialogs on the real window."""
import os
import time
import unittest

from tarnwick_e2e import X11, AccessibilityEvents, TarnwickTest, sample_prefix, wait_for, xdotool


class MenuTest(TarnwickTest):
    def setUp(self):
        super().setUp()
        self.app = self.start(sample_prefix(os.path.join(self.folder, "prefix")))
        self.window = self.app.window_id()

    def visible_windows(self):
        return set(xdotool("search", "--all", "--onlyvisible", "--pid", self.app.process.pid).split())

    def open_menu(self, button=1):
        """Presses on "Options"; returns the popup menu's window."""
        before = self.visible_windows()
        self.app.click(self.app.find("label", "Options"), button)
        return wait_for(lambda: next(iter(self.visible_windows() - before), None), what="the menu")

    def choose(self, keys):
        """Picks an entry from the keyboard: Down for the first entry, Up for the last."""
        self.open_menu()
        xdotool("key", "--delay", 100, *keys, "Return")

    def test_menu_opens_below_options_with_any_button(self):
        x, y, _, _ = self.app.geometry()
        for button in (1, 3, 2):
            with self.subTest(button=button):
                menu = self.open_menu(button)
                out = xdotool("getwindowgeometry", "--shell", menu)
                values = dict(line.split("=") for line in out.split())
                self.assertEqual((int(values["X"]), int(values["Y"])), (x + 50, y + 260))
                xdotool("key", "Escape")
                wait_for(lambda: menu not in self.visible_windows(), what="the menu to close")
                self.assertTrue(self.app.shown())
                self.assertFalse(self.app.find_all(None, "About Brackenfold's Tarnwick"))

    def test_about_hides_the_window_and_brings_it_back_on_top(self):
        place = self.app.geometry()
        self.choose(["Down"])
        box = self.app.find(None, "About Brackenfold's Tarnwick")
        wait_for(lambda: not self.app.shown(), 5, "the window to hide while the box is open")
        self.app.press(self.app.find("push button", "OK", box))
        wait_for(self.app.shown, what="the window to come back")
        self.assertEqual(self.app.geometry(), place)
        window = self.app.window_id()
        wait_for(lambda: "_NET_WM_STATE_ABOVE" in X11().atom_names(window, "_NET_WM_STATE"), what="on top again")
        self.assertIn("_NET_WM_STATE_SKIP_TASKBAR", X11().atom_names(window, "_NET_WM_STATE"))

    def test_after_the_about_box_tab_reaches_play_level_without_a_click(self):
        self.choose(["Down"])
        box = self.app.find(None, "About Brackenfold's Tarnwick")
        self.app.press(self.app.find("push button", "OK", box))
        wait_for(self.app.shown, what="the window to come back")
        wait_for(lambda: int(xdotool("getactivewindow")) == self.app.window_id(), 5, "the window to take the focus")
        self.assertTrue(self.app.tab_to("push button", "Play Level"), "Tab never reached Play Level")

    def test_shift_f10_opens_the_menu_a_screen_reader_reads_and_the_keyboard_chooses_about(self):
        x, y, _, _ = self.app.geometry()
        heard = AccessibilityEvents("object:state-changed:showing")
        before = self.visible_windows()
        xdotool("key", "shift+F10")
        menu = wait_for(lambda: next(iter(self.visible_windows() - before), None), what="the menu")
        out = xdotool("getwindowgeometry", "--shell", menu)
        values = dict(line.split("=") for line in out.split())
        self.assertEqual((int(values["X"]), int(values["Y"])), (x + 50, y + 260))

        def menu_shown():
            for event in heard.pump():
                if event.source.get_role_name() == "popup menu" and event.detail1:
                    return event.source
            return None
        popup = wait_for(menu_shown, what="the menu on the accessibility bus")
        entries = [popup.get_child_at_index(i).get_name() for i in range(popup.get_child_count())]
        self.assertEqual([entry for entry in entries if entry],
                         ["About", "Link To Brackenfold", "Quillon's Notes", "New Directory",
                          "Start This Level (DblClick)", "Exit ?"])
        xdotool("key", "--delay", 100, "Down", "Return")
        box = self.app.find(None, "About Brackenfold's Tarnwick")
        self.app.press(self.app.find("push button", "OK", box))
        wait_for(self.app.shown, what="the window to come back")

    def test_exit_answered_no_keeps_running(self):
        self.choose(["Up"])
        box = self.app.find(None, "Exit Program for real?")
        self.app.press(self.app.find("push button", "No", box))
        wait_for(self.app.shown, what="the window to come back")
        self.assertTrue(self.app.alive())

    def test_exit_answered_yes_ends_with_status_zero(self):
        self.choose(["Up"])
        box = self.app.find(None, "Exit Program for real?")
        self.app.press(self.app.find("push button", "Yes", box))
        self.assertEqual(self.app.process.wait(timeout=10), 0)

    def test_exit_button_reached_by_tab_asks_the_same(self):
        xdotool("windowactivate", "--sync", self.window)
        self.assertTrue(self.app.tab_to("push button", "Exit"), "Tab never reached the Exit button")
        xdotool("key", "space")
        box = self.app.find(None, "Exit Program for real?")
        xdotool("key", "Return")  # No is the default button
        wait_for(self.app.shown, what="the window to come back")
        self.assertFalse(self.app.find_all(None, "Exit Program for real?"))
        self.assertTrue(self.app.alive())
        del box


if __name__ == "__main__":
    unittest.main()
