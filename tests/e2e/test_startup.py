"""Start-up as a new user meets it: straight onto the maps of an installed game, or, with
maps elsewhere, the drive prompt, the offer to search, and the folder the search found."""
import os
import unittest

from tarnwick_e2e import AccessibilityEvents, TarnwickTest, prefix_with_maps_elsewhere, sample_prefix, wait_for


class StartUpTest(TarnwickTest):
    def test_installed_game_opens_on_its_maps_without_a_prompt(self):
        app = self.start(sample_prefix(os.path.join(self.folder, "prefix")))
        app.window_id()
        self.assertEqual(app.label_text("Location of Maps"), "Location of Maps: C:\\Unreal\\Maps")
        self.assertEqual(app.label_text("12 "), "12 maps in this selection")
        self.assertTrue(app.label_text("Current Screen Resolution").endswith("1024x768"))
        self.assertEqual(app.find_all(None, "Locate Unreal Folder"), [])
        names = {item.get_name() for item in app.find_all("list item")}
        self.assertIn("DM-Ashfall.unr", names)
        self.assertIn("Real-Tidehold.unr", names)

    def test_cancel_then_search_finds_maps_elsewhere(self):
        app = self.start(prefix_with_maps_elsewhere(os.path.join(self.folder, "prefix")))
        prompt = app.find("dialog", "Locate Unreal Folder")
        app.press(app.find("push button", "Cancel", prompt))
        question = app.find(None, "Unreal Not Found")
        app.press(app.find("push button", "Yes", question))
        app.window_id()
        wait_for(lambda: app.label_text("Location of Maps") == "Location of Maps: c:\\games\\maps",
                 what="the found map folder")
        self.assertEqual(app.label_text("3 "), "3 maps in this selection")
        self.assertTrue(app.label_text("Current Screen Resolution").endswith("1024x768"))
        self.assertTrue(app.alive())

    def test_a_screen_reader_hears_how_the_search_ended_not_every_step(self):
        prefix = prefix_with_maps_elsewhere(os.path.join(self.folder, "prefix"))
        for box in range(400):
            folder = os.path.join(prefix, "drive_c", "Archive", f"Box{box}")
            os.makedirs(folder)
            open(os.path.join(folder, f"DM-Old{box}.unr"), "w").close()
        heard = AccessibilityEvents("object:property-change:accessible-name")
        app = self.start(prefix)
        prompt = app.find("dialog", "Locate Unreal Folder")
        app.press(app.find("push button", "Cancel", prompt))
        app.press(app.find("push button", "Yes", app.find(None, "Unreal Not Found")))
        wait_for(lambda: app.label_text("Location of Maps").startswith("Location of Maps: c:\\"),
                 what="the found map folder")
        # Qt tells only which label changed; a screen reader then asks for its name, which is by
        # now the label's last one.
        by_label = {}
        for event in heard.pump():
            name = event.source.get_name()
            by_label[name] = by_label.get(name, 0) + 1
        location = app.label_text("Location of Maps")
        resolution = app.label_text("Current Screen Resolution")
        # The count of maps found, the folder searched and then the texts after the search.
        self.assertGreaterEqual(by_label.get(location, 0), 2)
        self.assertGreaterEqual(by_label.get(resolution, 0), 2)
        self.assertLess(by_label[location], 100, "told of each of the 403 maps found")
        self.assertLess(by_label[resolution], 100, "told of each folder searched")

if __name__ == "__main__":
    unittest.main()
