"""The finder end to end, as a user would use it, under Xvfb on this script's own session bus.

It checks the window's place, client size, caption and fixed-size hints, toggles the case box with
clicks far past its caption, types a path to a fresh tree (reached through drive C:, which is the
host's root) and a mask into the fields, presses Add and Start, waits for the search to end, reads
the results back through the accessibility tree (AT-SPI) as a list, saves a screenshot, and presses
Exit, expecting exit code 0. Then it starts the program again with options that the toolkit would
act on, which must change nothing, presses Exit in the middle of a long search (a sparse file of
64 GiB) and expects the program to end at once, again with 0; and once more with the search paused.

Usage (from EndToEnd.sh): EndToEnd.py path/to/finder screenshot.png
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

import pyatspi

CAPTION = "Korvane File Finder Component Example"
# A list box reads as a list of its lines, and as nothing else: no table, no row headers.
LIST_ROLE = "list"


def lines_of(list_box):
    items = [item for item in list_box if item is not None]
    roles = {item.getRoleName() for item in items}
    if roles - {"list item"}:
        raise Failure(f"{list_box.name} holds more than list items: {sorted(roles)}")
    return [item.name for item in items]


class Failure(Exception):
    pass


def check(condition, what):
    if not condition:
        raise Failure(what)
    print("ok:", what)


def wait_for(condition, what, timeout=20.0):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(0.05)
    raise Failure("timed out waiting for " + what)


def start_xvfb():
    read_end, write_end = os.pipe()
    server = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
        pass_fds=[write_end], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as numbers:
        number = numbers.readline().strip()
    if not number:
        raise Failure("Xvfb did not start")
    return server, ":" + number


class Finder:
    """One run of the program, driven through X (keys and clicks) and read through AT-SPI."""

    def __init__(self, program, env, arguments=()):
        self.env = env
        self.process = subprocess.Popen([program, *arguments], env=env)
        found = subprocess.run(
            ["xdotool", "search", "--sync", "--name", "^" + CAPTION + "$"], env=env,
            capture_output=True, text=True, timeout=20)
        self.window = found.stdout.split()[0]
        self.frame = wait_for(self.find_frame, "the window in the accessibility tree")

    def x(self, *arguments):
        return subprocess.run(list(arguments), env=self.env, check=True, capture_output=True,
                              text=True).stdout

    def find_frame(self):
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            if app is not None and app.name == "finder":
                for child in app:
                    if child is not None and child.name == CAPTION:
                        return child
        return None

    def control(self, role, name, index=0):
        matches = pyatspi.findAllDescendants(
            self.frame, lambda a: a.getRoleName() == role and a.name == name)
        if len(matches) <= index:
            raise Failure(f"no {role} named {name!r}")
        return matches[index]

    def click(self, control, right_edge=False):
        box = control.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        x = box.x + box.width - 2 if right_edge else box.x + box.width // 2
        self.x("xdotool", "mousemove", "--sync", str(x), str(box.y + box.height // 2), "click", "1")

    def type_into(self, control, text):
        self.click(control)
        self.x("xdotool", "key", "ctrl+a", "BackSpace")
        if text:
            self.x("xdotool", "type", "--delay", "5", text)
        wait_for(lambda: control.queryText().getText(0, -1) == text, f"{text!r} in {control.name}")

    @staticmethod
    def enabled(control):
        return control.getState().contains(pyatspi.STATE_ENABLED)

    def exit_code(self, timeout):
        try:
            return self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
            raise Failure(f"the program did not end within {timeout} s")


def check_window(finder):
    info = finder.x("xwininfo", "-id", finder.window)
    left = int(re.search(r"Absolute upper-left X: +(-?\d+)", info).group(1))
    top = int(re.search(r"Absolute upper-left Y: +(-?\d+)", info).group(1))
    check((left, top) == (218, 196), f"window at 218, 196 (is at {left}, {top})")
    width = int(re.search(r"Width: (\d+)", info).group(1))
    height = int(re.search(r"Height: (\d+)", info).group(1))
    check((width, height) == (626, 461), f"client area 626 x 461 (is {width} x {height})")
    name = finder.x("xprop", "-id", finder.window, "_NET_WM_NAME", "WM_NAME")
    check(name.count(CAPTION) == 2, "caption in _NET_WM_NAME and WM_NAME")
    hints = finder.x("xprop", "-id", finder.window, "WM_NORMAL_HINTS")
    check("program specified minimum size: 626 by 461" in hints
          and "program specified maximum size: 626 by 461" in hints,
          "fixed size hints: minimum = maximum = 626 x 461")


def check_case_box(finder):
    box = finder.control("check box", "Case Sensitive Search")
    checked = lambda: box.getState().contains(pyatspi.STATE_CHECKED)
    for state in (True, False):
        finder.click(box, right_edge=True)
        wait_for(lambda: checked() == state, f"the case box {'checked' if state else 'cleared'}", 5)
    print("ok: a click at the case box's right edge, far past its caption, toggles it")


def search_a_tree(finder, tree, screenshot):
    path = "C:" + tree.replace("/", "\\")
    expected = sorted(path + suffix for suffix in
                      ["\\alpha.txt", "\\sub\\beta.txt", "\\sub\\deep\\gamma.txt"])

    finder.type_into(finder.control("text", "Paths to search:"), path)
    finder.click(finder.control("push button", "Add", index=1))
    paths = finder.control(LIST_ROLE, "Paths to search:")
    wait_for(lambda: lines_of(paths) == [path], "the typed path in the paths list")
    finder.type_into(finder.control("text", "Filemask:"), "*.txt")
    finder.type_into(finder.control("text", "Text:"), "")

    start = finder.control("push button", "Start")
    results = finder.control(LIST_ROLE, "Results:")
    finder.click(start)
    wait_for(lambda: len(lines_of(results)) == len(expected), "the results")
    wait_for(lambda: finder.enabled(start), "the search to end")
    lines = sorted(lines_of(results))
    check(lines == expected, f"results read back: {lines}")
    label = finder.control("label", "Searching in: " + path + "\\sub\\deep")
    check(label is not None, "the last directory searched shown in the label")
    finder.x("import", "-window", finder.window, screenshot)
    check(os.path.getsize(screenshot) > 0, "screenshot saved as " + screenshot)


def start_a_long_search(finder, slow_tree):
    """Searches a sparse file of 64 GiB for a text that it does not hold: long enough to act on."""
    path = "C:" + slow_tree.replace("/", "\\")
    finder.type_into(finder.control("text", "Paths to search:"), path)
    finder.click(finder.control("push button", "Add", index=1))
    finder.type_into(finder.control("text", "Filemask:"), "*")
    finder.type_into(finder.control("text", "Text:"), "nowhere")
    start = finder.control("push button", "Start")
    finder.click(start)
    wait_for(lambda: not finder.enabled(start), "the search of a 64 GiB file to run", 5)


def main():
    program, screenshot = sys.argv[1], sys.argv[2]
    tree = tempfile.mkdtemp(prefix="kvnfind-e2e-", dir="/tmp")
    slow_tree = tempfile.mkdtemp(prefix="kvnfind-e2e-slow-", dir="/tmp")
    with open(os.path.join(slow_tree, "sparse.bin"), "wb") as sparse:
        sparse.truncate(64 << 30)
    runtime = tempfile.mkdtemp(prefix="kvnfind-e2e-runtime-")
    os.chmod(runtime, 0o700)
    for relative, content in [("alpha.txt", "a"), ("sub/beta.txt", "b"),
                              ("sub/deep/gamma.txt", "c"), ("sub/other.dat", "d")]:
        os.makedirs(os.path.dirname(os.path.join(tree, relative)), exist_ok=True)
        with open(os.path.join(tree, relative), "w") as out:
            out.write(content)

    server, display = start_xvfb()
    env = dict(os.environ, DISPLAY=display, XDG_RUNTIME_DIR=runtime,
               QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
    for name in ["QT_QPA_PLATFORM", "WAYLAND_DISPLAY"]:
        env.pop(name, None)
    pyatspi.Registry.getDesktop(0)  # Starts the accessibility bus before the program looks for it.
    finders = []
    try:
        finder = Finder(program, env)
        finders.append(finder)
        check_window(finder)
        check_case_box(finder)
        search_a_tree(finder, tree, screenshot)
        finder.click(finder.control("push button", "Exit"))
        check(finder.exit_code(10) == 0, "Exit ends the program with exit code 0")

        # The program reads no command line: the toolkit's own options must not reach it.
        finder = Finder(program, env, ["-qwindowgeometry", "300x200+5+5", "-reverse"])
        finders.append(finder)
        check_window(finder)
        start_a_long_search(finder, slow_tree)
        finder.click(finder.control("push button", "Exit"))
        check(finder.exit_code(5) == 0, "Exit during a search ends the program at once, code 0")

        finder = Finder(program, env)
        finders.append(finder)
        start_a_long_search(finder, slow_tree)
        resume = finder.control("push button", "Continue")
        finder.click(finder.control("push button", "Pause"))
        wait_for(lambda: finder.enabled(resume), "the search to be paused", 5)
        finder.click(finder.control("push button", "Exit"))
        check(finder.exit_code(5) == 0, "Exit during a pause ends the program at once, code 0")
    except Failure as failure:
        print("FAIL:", failure)
        return 1
    finally:
        for finder in finders:
            if finder.process.poll() is None:
                finder.process.kill()
                finder.process.wait()
        server.terminate()
        server.wait()
        shutil.rmtree(tree, ignore_errors=True)
        shutil.rmtree(slow_tree, ignore_errors=True)
        shutil.rmtree(runtime, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
