#!/usr/bin/python3
"""The program as a user meets it, on a desktop of the test's own, headless.

  desktop_test.py openbox|weston|sway|gnome|kde PROGRAM SIM DESKTOP_ENTRY

SIM is the jellybox-sim whose pictures the screen must show; the menu entry's name is the app
id. Exits 77 where the desktop is not installed or cannot start at all, unless
JB_E2E_MUST_RUN=1 makes that a failure. JB_ROOM gives a slow (emulated) machine more room;
JB_E2E_KEEP keeps the test's files."""

import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

sys.dont_write_bytecode = True  # nothing left in the source tree
from desktops import DESKTOPS
from pictures import CANVAS, Dots, Simulator, canvas_of
from processes import ROOM, fail, poll, wait_for, wakeups

# A window on screen wakes 100 to 900 times a second; resting, about once.
MOST_WAKEUPS = 5
HIDDEN_SECONDS = 4
LOADED_SECONDS = 8
# Straight on, the five dots of each line of sight draw over each other: 25 at least.
LINES_OF_SIGHT = 25
# A degree moves the dots' centre by about 8 pixels; the cube's own wobble, by one or two.
TURNED = 30


def note(text):
    print(f"e2e ({On.desktop_class.name}): {text}", flush=True)


def outward(centre, low, high):
    """low to high, from centre outwards"""
    for step in range(2 * max(high - centre, centre - low) + 1):
        n = centre + (step + 1) // 2 * (1 if step % 2 else -1)
        if low <= n <= high:
            yield n


class On(unittest.TestCase):
    """The program on the desktop of desktop_class, started once for all the tests, which run
    in the order they are written."""

    desktop_class = None
    program = sim = entry = None

    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix=f"qjellybox-{cls.desktop_class.name}.")
        os.chmod(cls.tmp, 0o755)  # the desktop's user reaches its own folder inside
        if not os.environ.get("JB_E2E_KEEP"):
            cls.addClassCleanup(shutil.rmtree, cls.tmp, True)
        cls.desktop = cls.desktop_class(cls.tmp)
        cls.addClassCleanup(cls.desktop.stop)
        cls.desktop.start()
        if hasattr(cls.desktop, "version"):
            note(cls.desktop.version)
        cls.app_id = os.path.basename(cls.entry).removesuffix(".desktop")
        cls.pictures = Simulator(cls.sim, cls.tmp)
        cls.launched = time.monotonic()
        cls.app = cls.desktop.launch(cls.program)

    def alive(self):
        if self.app.poll() is not None:
            fail(f"the program ended with status {self.app.returncode}; it should run until closed")
        return True

    def output(self, name):
        with open(os.path.join(self.tmp, name), errors="replace") as f:
            return f.read()

    def commits(self):
        """Frames the program committed, as its WAYLAND_DEBUG log tells."""
        return len(re.findall(r"wl_surface[@#][0-9]+\.commit\(", self.output("stderr")))

    @classmethod
    def said(cls):
        """What the program and the desktop said last, for a failure."""
        try:
            with open(os.path.join(cls.tmp, "stderr"), errors="replace") as f:
                err = f.read()
        except (OSError, AttributeError):
            return ""
        report = re.search(r"^==\d+==ERROR", err, re.M)
        if report:
            # A sanitizer's report, whole: a suppression needs all of a stack.
            text = "--- the sanitizer's report:\n" + "\n".join(err[report.start():].splitlines()[:400])
        else:
            # Its own lines, not the protocol's or Qt's frame by frame
            own = [line for line in err.splitlines() if not re.search(r"^\[|Update|Buffer|committing", line)]
            text = "--- the program's standard error:\n" + "\n".join(own[-20:])
        for log in sorted(f for f in os.listdir(cls.tmp) if f.endswith(".log")):
            with open(os.path.join(cls.tmp, log), errors="replace") as f:
                lines = [line.rstrip() for line in f if line.strip() and not line.startswith("[")][-5:]
            if lines:
                text += f"\n--- {log}:\n" + "\n".join(lines)
        return text + "\n"

    def cube(self, size=CANVAS):
        """The canvas's dots on the screen now, where it shows the cube."""
        self.alive()
        shot = self.desktop.shot()
        if shot is None:
            return None
        box = (*self.desktop.canvas_at(), *size)
        if box[0] < 0 or box[1] < 0 or box[0] + box[2] > shot.width or box[1] + box[3] > shot.height:
            return None  # not all on the screen yet
        dots = Dots(shot, box)
        return dots if dots.count >= LINES_OF_SIGHT else None

    def held(self):
        """The canvas on the screen with the program stopped, and when it was stopped: what it
        sent before may still reach the screen, so the screen must first stand still."""
        os.kill(self.app.pid, signal.SIGSTOP)
        held = time.monotonic()
        last = [None]

        def standing():
            shot = self.desktop.shot()
            canvas = shot and canvas_of(shot, self.desktop.canvas_at())
            same = canvas == last[0]
            last[0] = canvas
            return same and canvas
        try:
            return wait_for("the screen does not stand still with the program stopped", standing), held
        finally:
            os.kill(self.app.pid, signal.SIGCONT)

    def ticks_held(self, held):
        """The ticks the program's time since start holds: its tick timer starts between its
        launch and the window's first sight."""
        return int((held - self.seen) * 100), int((held - self.launched) * 100)

    def shown_tick(self, canvas, ticks, last):
        """The tick of ticks whose picture the canvas is; else fails, telling which tick up to last
        it is, if any."""
        tick = self.pictures.tick_of(canvas, ticks)
        if tick is None:
            tick = self.pictures.tick_within(canvas, last)
            fail(f"it shows tick {tick}, {tick / last:.0%} of the {last} its time since start holds" if tick else
                 f"it shows no picture of jellybox-sim's up to tick {last}")
        return tick


class Seen(On):
    """What every desktop that shows windows checks: the window drawn, resting while hidden, and
    shown again at once drawing jellybox-sim's picture of the tick its time holds."""

    def test_shows_its_window(self):
        wait_for("no window from the program", lambda: self.alive() and self.desktop.window())
        type(self).seen = time.monotonic()
        if hasattr(self.desktop, "app_id"):
            shown = self.desktop.app_id()
            self.assertEqual(shown, self.app_id, f"the desktop knows the window as {shown!r}, not by its app id")
            note(f"the desktop knows the window by its app id {shown}")

    def test_draws_the_cube(self):
        if self.desktop.takes_shots:
            type(self).before = wait_for("no cube on the screen", self.cube)
            note(f"the cube drawn: {self.before.count} dots")
        else:
            wait_for("no frames committed", lambda: self.alive() and self.commits() >= 10)
            note(f"drawing: {self.commits()} frames committed")
        note(f"visible: {wakeups(self.app.pid, 1):.0f} wake-ups a second")

    def test_rests_hidden_and_shown_again_draws_the_tick_its_time_holds(self):
        # Qt 6.4 binds an older xdg-shell and never hears of the suspended state: it logs none.
        type(self).watch_suspended = self.desktop.suspends and bool(
            re.search("xdg_toplevel configure.*suspended", self.output("stderr")))
        if self.desktop.suspends and not self.watch_suspended:
            note("this Qt does not read xdg-shell's suspended state: the compositor's frames alone hide the window")
        for way in self.desktop.hide_ways:
            with self.subTest(way):
                self.rests_hidden(way)
                self.shown_again(way)

    def suspended(self, state, since):
        """Qt has applied a configure with the suspended state since line since of its log."""
        lines = self.output("stderr").splitlines()[since:]
        return next((line.split()[0] for line in lines
                     if re.search(f"Applied pending xdg_toplevel configure.*suspended  {state}", line)), None)

    def rests_hidden(self, way):
        since = len(self.output("stderr").splitlines())
        self.desktop.hide(way)
        # It rests once it has heard that nobody sees it: at once, or a few frames on.
        poll(lambda: wakeups(self.app.pid, 1) <= MOST_WAKEUPS)
        rate = wakeups(self.app.pid, HIDDEN_SECONDS)
        self.alive()
        self.assertLessEqual(rate, MOST_WAKEUPS, f"hidden ({way}), the program woke {rate:.1f} times a second")
        note(f"hidden ({way}): {rate:.1f} wake-ups a second")
        if self.watch_suspended:
            # The compositor tells the window that nobody sees it; GNOME says so some seconds
            # after its frames stop, KWin at once.
            at = wait_for(f"hidden ({way}), the compositor never marked the window suspended",
                          lambda: self.suspended("true", since))
            timeout = next((line.split()[0] for line in self.output("stderr").splitlines()[since:]
                            if "frame callback in time" in line), "none")
            note(f"hidden ({way}): suspended at {at} s of the program's time; Qt's frame timeout: {timeout}")

    def shown_again(self, way):
        since = len(self.output("stderr").splitlines())
        commits = self.commits()
        self.desktop.show(way)
        if self.watch_suspended:
            wait_for(f"shown again ({way}), the window is still suspended", lambda: self.suspended("false", since))
        if not self.desktop.takes_shots:
            wait_for(f"shown again ({way}), the program commits no frames",
                     lambda: self.alive() and self.commits() - commits >= 10)
            note(f"shown again ({way}): drawing again, {self.commits() - commits} frames since")
            return
        # The first frame since, held still while it is compared: the picture before hiding
        # would not count.
        after = wait_for(f"shown again ({way}), the window shows no new picture",
                         lambda: (dots := self.cube()) and dots.centre != self.before.centre and dots)
        canvas, held = self.held()
        earliest, latest = self.ticks_held(held)
        # More under an emulator, and less by those a late timer loses; the margin stays below
        # the 400 ticks it owes after its 4 s hidden, so a window that did not take them fails.
        spread = latest - earliest + latest * ROOM // 10
        with self.subTest(f"shown again ({way}), the canvas against jellybox-sim's pictures of ticks {earliest} "
                          f"to {latest}, within {10 * ROOM} %"):
            tick = self.shown_tick(canvas, outward(earliest, earliest - spread, earliest + spread), latest + spread)
            note(f"shown again ({way}): jellybox-sim's picture at tick {tick}, "
                 f"of {earliest} to {latest} that its time since start holds")
        type(self).before = after


class OnOpenbox(Seen):
    """On X11: the stock xcb platform, real keys and pointer, a window manager's close."""

    def window(self):
        return self.desktop.wid

    def test_is_800_by_600_and_fixed(self):
        screen = self.desktop.screen
        x, y, width, height = screen.geometry(self.window())
        self.assertEqual((width, height), (800, 600), "the window's size")
        least, most = screen.size_hints(self.window())
        self.assertEqual((least, most), ((800, 600), (800, 600)), "the size hints do not pin it to 800 x 600")
        note(f"window {width} x {height} at {x},{y}, hints least = most = 800 x 600")

    def test_carries_the_menu_entrys_class_and_its_icon(self):
        with open(self.entry) as f:
            wanted = re.search(r"^StartupWMClass=(.+)$", f.read(), re.M)
        wm_class = self.window().get_wm_class()
        self.assertTrue(wanted and wm_class == ("qjellybox", wanted[1]),
                        f"WM_CLASS is {wm_class}; the menu entry's StartupWMClass is {wanted and wanted[1]!r}")
        # Pink dots on a near-white ground, which covers more of it than they do.
        icons = self.desktop.screen.icons(self.window())
        self.assertTrue({(w, h) for w, h, _, _ in icons} >= {(16, 16), (32, 32), (48, 48), (128, 128)}
                        and all(0 < pink < ground for _, _, pink, ground in icons),
                        f"_NET_WM_ICON holds {icons} (width, height, pink pixels, near-white pixels), "
                        "not the icon at 16 to 128 pixels")
        note(f"WM_CLASS {wm_class}, as the entry says; _NET_WM_ICON at {icons}")

    def test_keeps_real_time_on_a_loaded_machine(self):
        busy = 3 * len(os.sched_getaffinity(0))
        loops = [self.desktop.processes.spawn(["sh", "-c", "while :; do :; done"], os.path.join(self.tmp, "busy.log"),
                                              dict(os.environ)) for _ in range(busy)]
        try:
            time.sleep(LOADED_SECONDS)
            canvas, held = self.held()
        finally:
            for loop in loops:
                self.desktop.processes.stop(loop)
        earliest, latest = self.ticks_held(held)
        # Its last frame may be a moment older than the stop: 3 % of the loaded ticks at most.
        least = earliest - LOADED_SECONDS * 3 * ROOM
        with self.subTest(f"after {LOADED_SECONDS} s beside {busy} busy loops, the canvas against jellybox-sim's "
                          f"pictures of ticks {least} to {latest}"):
            tick = self.shown_tick(canvas, outward(earliest, least, latest + 1), latest + 1)
            note(f"beside {busy} busy loops: tick {tick} of {latest}, {tick / latest:.1%} of real time "
                 f"(its time since start holds {earliest} to {latest})")

    def settled(self):
        """The window's dots in a picture painted after the program has handled everything sent
        to it so far. A click, which turns nothing, sent after it all is taken once the program
        says so, setting its time as the last input's; a frame differing from one taken after
        that was painted since (the cube never stops wobbling)."""
        screen = self.desktop.screen
        box = screen.geometry(self.window())
        window = (box[0], box[1], box[0] + box[2], box[1] + box[3])
        clicked = screen.click_after_all_sent(box[0] + 10, box[1] + 10)
        wait_for("the program does not take a click", lambda: self.alive() and screen.user_time(self.window()) >= clicked)
        first = screen.shot().crop(window).tobytes()
        shot = wait_for("the picture stands still: no new frame",
                        lambda: (shot := screen.shot()).crop(window).tobytes() != first and shot)
        return Dots(shot, box)

    def on_canvas(self, dots, name):
        """The canvas, 780 x 580 in the base colour at the top-left of the view inside its frame,
        holds all the dots."""
        left, top, right, bottom = dots.canvas or (0, 0, 0, 0)
        self.assertTrue(right - left == 780 and bottom - top == 580 and left == top and left <= 3,
                        f"{name}: the canvas is at {dots.canvas} (left, top, right, bottom), not 780 x 580 at "
                        "the view's top-left")
        self.assertEqual(dots.outside, 0, f"{name}: pink pixels outside the canvas")

    def test_dots_at_rest_on_the_canvas_alone(self):
        still = []
        for _ in range(3):
            if still:
                time.sleep(0.4)  # apart in the wobble
            still.append(self.settled())
            self.on_canvas(still[-1], "at rest")
            self.assertTrue(LINES_OF_SIGHT <= still[-1].count <= 125, f"at rest: {still[-1].count} dots")
        wobble = max(a.shift(b) for a in still for b in still)
        # A turn moves the cloud by far more than it wobbles: 1 degree is about 9 px near the middle.
        type(self).threshold = max(3 * wobble, float(TURNED))
        type(self).still = still[-1]
        note(f"at rest: {', '.join(str(s.count) for s in still)} dots; wobble {wobble:.1f} px; "
             f"a turn must move the cloud over {self.threshold:.1f} px")

    def xdotool(self, *args):
        self.alive()
        done = subprocess.run(["xdotool", *args], capture_output=True, text=True)
        self.assertEqual(done.returncode, 0, f"xdotool {args[0]}: {done.stderr.strip()}")

    def test_a_pointer_without_a_button_turns_nothing(self):
        wid = str(self.window().id)
        self.xdotool("windowactivate", "--sync", wid)
        self.xdotool("mousemove", "--window", wid, "100", "100", "mousemove", "--window", wid, "700", "500",
                     "mousemove", "--window", wid, "400", "150", "mousemove", "--window", wid, "250", "450")
        hover = self.settled().shift(self.still)
        self.assertLess(hover, self.threshold, "moving the pointer without a button turned the cube")
        note(f"pointer moved without a button: the cloud moved {hover:.1f} px")

    def test_keys_turn_it_and_leave_no_ghosts(self):
        self.xdotool("key", "--delay", "15", *["Left"] * 10)
        self.on_canvas(self.settled(), "turned 10 degrees")
        # Ten degrees off, the dots stand apart: a frame holds exactly 125 blobs of at most 3 x 3
        # pixels, one dot's pixels each. A pixel left behind where a dot was (a ghost) makes a blob
        # too many or too large in every frame; two dots that touch by chance, only in some.
        wait_for("turned 10 degrees: no frame of 125 separate dots of at most 3 x 3 pixels",
                 lambda: (dots := self.cube((800, 600))) and dots.count == 125 and dots.widest <= 3)
        note("turned 10 degrees: 125 dots of at most 3 x 3 pixels, nothing else pink")
        self.xdotool("key", "--delay", "15", *["Left"] * 35)
        left = self.settled()
        self.assertGreater(left.shift(self.still), self.threshold, "45 Left presses do not turn the cloud")
        note(f"45 Left presses: the cloud moved {left.shift(self.still):.1f} px")
        self.xdotool("key", "--delay", "15", *["Right"] * 45)
        right = self.settled()
        self.on_canvas(right, "turned back")
        self.assertGreater(right.shift(left), self.threshold, "45 Right presses do not turn the cloud back")
        self.assertLess(right.shift(self.still), self.threshold, "45 Right presses do not bring it back to the start")
        note(f"45 Right presses: back within {right.shift(self.still):.1f} px of the start")
        type(self).still = right

    def test_a_drag_turns_it(self):
        wid = str(self.window().id)
        self.xdotool("mousemove", "--window", wid, "400", "300", "mousedown", "1",
                     *[arg for d in (5, 10, 15, 20) for arg in ("mousemove", "--window", wid, str(400 + d), str(300 - d))],
                     "mouseup", "1")
        dragged = self.settled().shift(self.still)
        self.assertGreater(dragged, self.threshold, "a drag of 20 px each way does not turn the cloud")
        note(f"a drag of 20 px each way: the cloud moved {dragged:.1f} px")

    def test_closes_as_a_window_manager_asks(self):
        self.alive()
        self.desktop.screen.close_window(self.window())
        asked = time.monotonic()
        wait_for("the program still runs after the close request", lambda: self.app.poll() is not None)
        self.assertEqual(self.app.returncode, 0, "the program's status after the close request")
        note(f"closed by WM_DELETE_WINDOW: status 0 in {(time.monotonic() - asked) * 1000:.0f} ms")
        self.assertEqual(self.output("stdout"), "main-1\nmain0\nmain1\nmain2\nmain3\n",
                         "standard output is not the five start-up lines")


class OnSway(Seen):
    pass


class OnGnome(Seen):
    """GNOME Shell's own virtual keyboard and pointer."""

    def turned(self, since):
        return (dots := self.cube()) and dots.shift(since) > TURNED and dots

    def test_keys_turn_it(self):
        self.desktop.activate()
        straight = wait_for("no cube on the screen", self.cube)
        self.desktop.press_left(30)
        type(self).left = wait_for("30 Left presses do not turn the cube", lambda: self.turned(straight))
        note(f"30 Left presses: the dots' centre moved {self.left.shift(straight):.1f} px")

    def test_a_drag_turns_it(self):
        # Back past the start, to the left: a degree a pixel.
        x, y = self.desktop.canvas_at()
        self.desktop.drag(x + 390, y + 290, -60)
        dragged = wait_for("a drag of 60 px to the left does not turn the cube", lambda: self.turned(self.left))
        note(f"a drag of 60 px to the left: the dots' centre moved {dragged.shift(self.left):.1f} px")


class OnKde(Seen):
    pass


class OnWeston(On):
    """Qt's wayland platform under weston: drawing at the compositor's pace, and on after it stalls."""

    def screen_cube(self):
        self.alive()
        shot = self.desktop.shot()
        dots = shot and Dots(shot, (0, 0, shot.width, shot.height))
        return dots and LINES_OF_SIGHT <= dots.count <= 125 and shot

    def moving(self, missing):
        first = wait_for(missing, self.screen_cube)
        wait_for(f"the cube stands still: no new frame{missing.removeprefix('no cube')}",
                 lambda: (shot := self.screen_cube()) and shot.tobytes() != first.tobytes())

    def test_draws_the_cube_moving(self):
        self.moving("no cube in the compositor's screenshots")
        note("the cube drawn and moving")

    def test_draws_on_after_the_compositor_stalls(self):
        # Frames unanswered long enough for the window to take itself as unseen.
        os.kill(self.desktop.compositor.pid, signal.SIGSTOP)
        time.sleep(0.6)
        os.kill(self.desktop.compositor.pid, signal.SIGCONT)
        self.moving("no cube after the compositor paused for 0.6 s")
        note("drawing again after the compositor's pause")

    def test_gives_its_app_id(self):
        given = re.search(r'xdg_toplevel[^ ]*\.set_app_id\("([^"]*)"\)', self.output("stderr"))
        self.assertEqual(given and given[1], self.app_id, "the window's app id")
        note(f"app id {self.app_id}")

    def test_commits_at_the_compositors_pace(self):
        # A frame is committed only once the last one was taken. Each time the compositor's
        # frames come late (Qt counts the window unexposed after 100 ms), the exposure that
        # follows commits once: a few times a run, more under an emulator.
        commits = self.commits()
        frames = len(re.findall(r"wl_callback[@#][0-9]+\.done\(", self.output("stderr")))
        self.assertTrue(frames > 0 and commits <= frames + 3 * ROOM,
                        f"the window committed {commits} frames for the compositor's {frames} frame callbacks")
        note(f"{commits} commits for {frames} frame callbacks")
        self.assertIn("main3\n", self.output("stdout"), "the start-up trace stops short")


TESTS = {"openbox": OnOpenbox, "weston": OnWeston, "sway": OnSway, "gnome": OnGnome, "kde": OnKde}


def in_order(case):
    """The test methods of case, in the order they are written, its bases' first."""
    names = []
    for cls in reversed(case.__mro__):
        names += [name for name in vars(cls) if name.startswith("test_") and name not in names]
    return names


class Result(unittest.TextTestResult):
    """Tells what the program and the desktop said, with each failure."""

    case = On

    def addFailure(self, test, err):
        super().addFailure(test, err)
        self.stream.write(self.case.said())

    def addError(self, test, err):
        super().addError(test, err)
        self.stream.write(self.case.said())

    def addSubTest(self, test, subtest, err):
        super().addSubTest(test, subtest, err)
        if err is not None:
            self.stream.write(self.case.said())


def main(argv):
    if len(argv) != 5 or argv[1] not in TESTS:
        sys.exit(__doc__)
    case = Result.case = TESTS[argv[1]]
    # Stopped from outside (a test runner's time limit), the test fails and its desktop ends.
    for sig in (signal.SIGTERM, signal.SIGHUP):
        signal.signal(sig, lambda number, frame: sys.exit(f"stopped by signal {number}"))
    On.desktop_class = DESKTOPS[argv[1]]
    On.program, On.sim, On.entry = argv[2:]
    # All on standard output: the package's test of the installed program allows nothing on
    # standard error.
    result = unittest.TextTestRunner(sys.stdout, verbosity=2, failfast=True, resultclass=Result).run(
        unittest.TestSuite(case(name) for name in in_order(case)))
    if not result.wasSuccessful():
        sys.exit(1)
    if result.skipped and result.testsRun == 0:
        reason = result.skipped[0][1]
        if os.environ.get("JB_E2E_MUST_RUN") == "1":
            print(f"FAIL: {reason} (and JB_E2E_MUST_RUN=1 forbids skipping)")
            sys.exit(1)
        print(f"SKIP: {reason}")
        sys.exit(77)


if __name__ == "__main__":
    main(sys.argv)
