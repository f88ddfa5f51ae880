"""Drives the real Tarnwick window on a virtual desktop (see desktop.sh): the program is
started on a made-up Wine prefix, read through the accessibility bus and moved with the
X server's own tools."""
import os
import shutil
import subprocess
import tempfile
import time
import unittest

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402
from Xlib import X, display as xdisplay  # noqa: E402
from Xlib.ext import shape  # noqa: E402

TARNWICK = os.environ["TARNWICK"]
SAMPLE_SCRIPT = os.environ["SAMPLE_PREFIX_SCRIPT"]


def wait_for(predicate, timeout=15.0, what="a condition"):
    end = time.time() + timeout
    while time.time() < end:
        try:
            value = predicate()
        except Exception:  # the accessibility tree changes under our feet
            value = None
        if value:
            return value
        time.sleep(0.1)
    raise AssertionError("timed out waiting for " + what)


def xdotool(*args):
    return subprocess.run(["xdotool", *map(str, args)], check=True, capture_output=True, text=True).stdout


def sample_prefix(folder, *mode):
    """The sample prefix of the tests; with "full" and a downloads folder, as the run command makes it."""
    subprocess.run(["bash", SAMPLE_SCRIPT, folder, *mode], check=True, capture_output=True)
    return folder


def prefix_with_maps_elsewhere(folder):
    """A prefix whose drive C: holds maps in C:\\Games\\Maps but no game installation."""
    os.makedirs(os.path.join(folder, "dosdevices"))
    maps = os.path.join(folder, "drive_c", "Games", "Maps")
    os.makedirs(maps)
    for name in ("DM-Far.unr", "dk-Away.unr", "Lone.unr"):
        open(os.path.join(maps, name), "w").close()
    os.symlink("../drive_c", os.path.join(folder, "dosdevices", "c:"))
    return folder


class HomeFiles:
    """Builds a made-up home folder (self.home) with what launchers and installers leave in it."""

    def path(self, *parts):
        return os.path.join(self.home, *parts)

    def file(self, *parts, content=""):
        os.makedirs(os.path.dirname(self.path(*parts)), exist_ok=True)
        with open(self.path(*parts), "w") as out:
            out.write(content)
        return self.path(*parts)

    def prefix(self, *parts, registry="WINE REGISTRY Version 2\n"):
        """A Wine prefix as Wine makes it: drive_c, the registry, and drives C: and Z:."""
        self.file(*parts, "system.reg", content=registry)
        os.makedirs(self.path(*parts, "drive_c"), exist_ok=True)
        os.makedirs(self.path(*parts, "dosdevices"))
        os.symlink("../drive_c", self.path(*parts, "dosdevices", "c:"))
        os.symlink("/", self.path(*parts, "dosdevices", "z:"))
        return self.path(*parts)

    def game(self, *parts):
        """A Windows build of the game, with three maps."""
        self.file(*parts, "System", "Unreal.exe")
        for name in ("DM-Deck16.unr", "DK-Gloom.unr", "Entry.unr"):
            self.file(*parts, "Maps", name)
        return self.path(*parts)


class App:
    """One running Tarnwick."""

    def __init__(self, prefix, env=None, arguments=()):
        """With no prefix, WINEPREFIX is left unset: the program finds the game itself."""
        environment = dict(os.environ)
        environment.pop("WINEPREFIX", None)
        if prefix is not None:
            environment["WINEPREFIX"] = prefix
        environment.update(env or {})
        self.log = tempfile.TemporaryFile()
        self.process = subprocess.Popen([TARNWICK, *arguments], env=environment, stdout=self.log, stderr=subprocess.STDOUT)

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self.log.close()

    def alive(self):
        return self.process.poll() is None

    # The accessibility tree.
    def root(self):
        desktop = Atspi.get_desktop(0)
        for i in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(i)
            if app is not None and app.get_process_id() == self.process.pid:
                return app
        return None

    def find_all(self, role=None, name=None, node=None, showing_only=False):
        found = []
        node = node or self.root()
        if node is None:
            return found
        stack = [node]
        while stack:
            current = stack.pop()
            if current is None:
                continue
            try:
                matches = (role is None or current.get_role_name() == role) and (
                    name is None or (callable(name) and name(current.get_name())) or current.get_name() == name)
                if matches and (not showing_only or current.get_state_set().contains(Atspi.StateType.SHOWING)):
                    found.append(current)
                stack.extend(current.get_child_at_index(i) for i in range(current.get_child_count()))
            except Exception:
                continue
        return found

    def find(self, role=None, name=None, node=None, timeout=15.0, showing_only=False):
        return wait_for(lambda: (self.find_all(role, name, node, showing_only) or [None])[0], timeout,
                        f"{role} {name!r}")

    def label_text(self, prefix):
        label = self.find("label", lambda text: text.startswith(prefix))
        return label.get_name()

    def focused(self, role, name):
        return any(item.get_state_set().contains(Atspi.StateType.FOCUSED) for item in self.find_all(role, name))

    def tab_to(self, role, name, presses=20):
        """Presses Tab until the control has the keyboard focus; False if it never does."""
        for _ in range(presses):
            if self.focused(role, name):
                return True
            xdotool("key", "Tab")
            time.sleep(0.1)
        return self.focused(role, name)

    def press(self, accessible):
        accessible.do_action(0)

    def double_click(self, accessible):
        extents = accessible.get_extents(Atspi.CoordType.SCREEN)
        xdotool("mousemove", extents.x + extents.width // 2, extents.y + extents.height // 2)
        xdotool("click", "--repeat", 2, "--delay", 80, 1)

    # The X11 window.
    def window_id(self):
        def visible_window():
            ids = xdotool("search", "--all", "--onlyvisible", "--pid", self.process.pid, "--name", "^Unreal").split()
            return int(ids[0]) if ids else None
        return wait_for(visible_window, what="the main window")

    def shown(self):
        out = subprocess.run(["xdotool", "search", "--all", "--onlyvisible", "--pid", str(self.process.pid), "--name",
                              "^Unreal"], capture_output=True, text=True).stdout
        return bool(out.split())

    def click(self, accessible, button=1):
        extents = accessible.get_extents(Atspi.CoordType.SCREEN)
        xdotool("mousemove", extents.x + extents.width // 2, extents.y + extents.height // 2)
        xdotool("click", button)

    def geometry(self):
        out = xdotool("getwindowgeometry", "--shell", self.window_id())
        values = dict(line.split("=") for line in out.split())
        return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])


class AccessibilityEvents:
    """What a screen reader hears: the accessibility events of the given kinds, as they come."""

    def __init__(self, *kinds):
        self.events = []
        self.listener = Atspi.EventListener.new(self.events.append)
        for kind in kinds:
            self.listener.register(kind)

    def pump(self):
        context = GLib.MainContext.default()
        while context.iteration(False):
            pass
        return self.events


class X11:
    def __init__(self):
        self.display = xdisplay.Display()

    def atom_names(self, window_id, prop):
        window = self.display.create_resource_object("window", window_id)
        value = window.get_full_property(self.display.intern_atom(prop), X.AnyPropertyType)
        return {self.display.get_atom_name(atom) for atom in (value.value if value else [])}

    def cardinals(self, window_id, prop):
        window = self.display.create_resource_object("window", window_id)
        value = window.get_full_property(self.display.intern_atom(prop), X.AnyPropertyType)
        return list(value.value) if value else []

    def shape_rectangles(self, window_id):
        window = self.display.create_resource_object("window", window_id)
        reply = window.shape_get_rectangles(shape.SK.Bounding)
        return [(r.x, r.y, r.width, r.height) for r in reply.rectangles]

    def stacking(self):
        root = self.display.screen().root
        value = root.get_full_property(self.display.intern_atom("_NET_CLIENT_LIST_STACKING"), X.AnyPropertyType)
        return list(value.value) if value else []


class TarnwickTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="tarnwick-e2e-")
        self.apps = []

    def tearDown(self):
        for app in self.apps:
            app.close()
        shutil.rmtree(self.folder, ignore_errors=True)

    def start(self, prefix, env=None, arguments=()):
        app = App(prefix, env, arguments)
        self.apps.append(app)
        return app
