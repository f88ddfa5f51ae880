"""Alt+F4 during a long drive search: the time from the key to the end of the process, on a
virtual desktop with a window manager (budget: 0.5 s). Usage, from build/:
    ../tests/e2e/desktop.sh /usr/bin/python3 ../bench/bench_close.py [RUNS]
with TARNWICK set to the program (build/app/tarnwick)."""
import os
import shutil
import statistics
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "e2e"))
os.environ.setdefault("SAMPLE_PREFIX_SCRIPT", os.path.join(os.path.dirname(__file__), "..", "tools", "make-sample-prefix.sh"))
os.environ.setdefault("TARNWICK", os.path.join(os.getcwd(), "app", "tarnwick"))

from tarnwick_e2e import App, wait_for, xdotool  # noqa: E402


def big_prefix(folder):
    """120,000 folders and no game: the search Tarnwick offers lasts seconds."""
    drive = os.path.join(folder, "drive_c")
    for top in range(240):
        for inner in range(500):
            os.makedirs(os.path.join(drive, f"Tree{top}", f"Folder{inner}"))
    os.makedirs(os.path.join(folder, "dosdevices"))
    os.symlink("../drive_c", os.path.join(folder, "dosdevices", "c:"))
    return folder


def one_close(prefix):
    app = App(prefix, {"HOME": tempfile.mkdtemp(prefix="tarnwick-close-home-")})
    try:
        prompt = app.find("dialog", "Locate Unreal Folder")
        app.press(app.find("push button", "Cancel", prompt))
        app.press(app.find("push button", "Yes", app.find(None, "Unreal Not Found")))
        wait_for(lambda: app.label_text("c:\\").startswith("c:\\tree"), what="the search to run")
        wait_for(lambda: "Tarnwick" in xdotool("getactivewindow", "getwindowname"), 5, "the window to take the focus")
        pressed = time.monotonic()
        xdotool("key", "alt+F4")
        app.process.wait(timeout=30)
        return time.monotonic() - pressed
    finally:
        app.close()


def main():
    runs = int(sys.argv[1]) if len(sys.argv) > 1 else 5
    folder = tempfile.mkdtemp(prefix="tarnwick-close-")
    try:
        prefix = big_prefix(os.path.join(folder, "prefix"))
        times = [one_close(prefix) * 1000 for _ in range(runs)]
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    print(f"Alt+F4 during a search, to the end of the process: median {statistics.median(times):.0f} ms, "
          f"longest {max(times):.0f} ms over {runs} runs (budget 500 ms)")


if __name__ == "__main__":
    main()
