"""Desktops of a test's own, headless, and what can be done with the program's window on each:
openbox on Xvfb (X11), weston, sway, GNOME Shell and KWin (the program natively on Wayland).

Each is ready when it says so itself: openbox runs its start-up command, a compositor listens
on its socket and owns its D-Bus name, GNOME Shell's Eval answers that it has started. Where one
is not installed or cannot start at all, start() raises unittest.SkipTest with the reason."""

import ast
import glob
import json
import os
import re
import select
import shutil
import subprocess
import unittest

from PIL import Image

from processes import PATIENCE, ROOM, Processes, fail, poll
import x11

HERE = os.path.dirname(os.path.abspath(__file__))
# GNOME Shell drawing its first frames in software on a busy machine has taken over 30 s.
STARTING = 90 * ROOM


def skip(reason):
    raise unittest.SkipTest(reason)


def tail(path, lines=5):
    try:
        with open(path, errors="replace") as f:
            return " | ".join(line.rstrip() for line in f.readlines()[-lines:] if line.strip())
    except OSError:
        return ""


def need(*tools):
    for tool in tools:
        if shutil.which(tool) is None:
            skip(f"{tool} is not installed")


class Desktop:
    hide_ways = ("minimised",)
    takes_shots = True
    # The compositor marks a hidden window suspended, which Qt logs where it reads it.
    suspends = False

    def __init__(self, tmp):
        self.tmp = tmp
        self.processes = Processes()
        self.desk = os.path.join(tmp, "desktop")
        self.runtime = os.path.join(self.desk, "runtime")
        for folder in (self.desk, self.runtime, os.path.join(self.desk, "home")):
            os.mkdir(folder, 0o700)
        self.processes.owned_by_desktop(self.desk, self.runtime, os.path.join(self.desk, "home"))
        self.session = {
            "PATH": os.environ["PATH"], "HOME": os.path.join(self.desk, "home"), "XDG_RUNTIME_DIR": self.runtime,
            "DBUS_SESSION_BUS_ADDRESS": f"unix:path={self.desk}/session-bus",
            "DBUS_SYSTEM_BUS_ADDRESS": f"unix:path={self.desk}/system-bus",
        }
        self.app = None

    def log(self, name):
        return os.path.join(self.tmp, name + ".log")

    def spawn(self, name, command, env=None, as_desktop=True, **options):
        return self.processes.spawn(command, self.log(name), {**self.session, **(env or {})}, as_desktop, **options)

    def as_user(self, command, **options):
        """command as the desktop's user, in its session; its standard output"""
        run = subprocess.run(command, env=self.session, capture_output=True, text=True,
                             **(dict(user="nobody", group="nogroup", extra_groups=[]) if self.processes.nobody else {}),
                             **options)
        if run.returncode != 0:
            raise subprocess.CalledProcessError(run.returncode, command, run.stdout, run.stderr)
        return run.stdout

    def started(self, name, process, ready, seconds=STARTING):
        """Waits for ready(); skips, with the desktop's last words, if process ends first."""
        if not poll(lambda: ready() or process.poll() is not None, seconds) or process.poll() is not None:
            skip(f"{name} does not start: {tail(self.log(name))}")

    def bus(self, kind, services=False):
        """A D-Bus of the desktop's own, which starts the services installed only when asked to
        (KWin's helpers). GNOME Shell needs none, and once waited past 90 s on its screencast
        service; it waits on the system bus for services a session has (logind, accounts), and
        one that answers at once that they are not there lets it start."""
        config = os.path.join(self.desk, kind + ".conf")
        with open(config, "w") as f:
            f.write(f"<busconfig><type>{kind}</type><listen>unix:path={self.desk}/{kind}-bus</listen>"
                    + ("<standard_session_servicedirs/>" if services else "")
                    + '<auth>EXTERNAL</auth><policy context="default"><allow user="*"/><allow own="*"/>'
                    + '<allow send_destination="*"/><allow receive_sender="*"/></policy></busconfig>')
        daemon = self.spawn(kind + "-bus", ["dbus-daemon", f"--config-file={config}", "--nofork", "--print-address"],
                            stdout=subprocess.PIPE)
        # It prints its address once it listens.
        if not select.select([daemon.stdout], [], [], STARTING)[0] or not daemon.stdout.readline():
            skip(f"dbus-daemon does not start: {tail(self.log(kind + '-bus'), 3)}")

    def owns_name(self, name, process, log_name):
        """Waits until name is owned on the session bus."""
        wait = self.spawn(log_name + "-name", ["gdbus", "wait", "--session", "--timeout", str(STARTING), name])
        try:
            self.started(log_name, process, lambda: wait.poll() is not None)
        except unittest.SkipTest as e:
            skip(f"{e} (it never owned {name} on its bus)")
        if wait.returncode != 0:
            skip(f"{log_name} never owns {name} on its bus: {tail(self.log(log_name))}")

    def wayland_env(self, socket, suspends):
        """The program natively on Wayland. Where the compositor suspends windows, Qt tells of
        each configure it applies (where Qt reads it, "suspended" is in it) and of its frame
        timeouts, with their times."""
        env = {"QT_QPA_PLATFORM": "wayland", "WAYLAND_DISPLAY": socket}
        if suspends:
            env.update(QT_LOGGING_RULES="qt.qpa.wayland=true;qt.qpa.wayland.backingstore=true",
                       QT_MESSAGE_PATTERN="%{time process} %{category}: %{message}")
        return env

    def launch(self, program, env):
        """The program beside the desktop, as the test's user; its output in stdout and stderr."""
        os.makedirs(os.path.join(self.tmp, "runtime"), 0o700, exist_ok=True)
        base = {k: v for k, v in os.environ.items() if k not in ("QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "DISPLAY")}
        base["XDG_RUNTIME_DIR"] = os.path.join(self.tmp, "runtime")
        with open(os.path.join(self.tmp, "stdout"), "wb") as out, open(os.path.join(self.tmp, "stderr"), "wb") as err:
            self.app = subprocess.Popen([program], stdin=subprocess.DEVNULL, stdout=out, stderr=err,
                                        env={**base, **env}, start_new_session=True)
        self.processes.started.append(self.app)
        return self.app

    def stop(self):
        self.processes.stop_all()


class Openbox(Desktop):
    """openbox on an Xvfb of the test's own; the program on the stock xcb platform."""

    name = "openbox"

    def start(self):
        need("Xvfb", "xauth", "openbox", "xdotool")
        # Only holders of the cookie may connect. The server takes every entry of the file
        # whatever its display number; the client's gets the real number once the server chose.
        auth = os.path.join(self.tmp, "auth")
        cookie = os.urandom(16).hex()
        open(auth, "w").close()
        if subprocess.run(["xauth", "-q", "-f", auth, "add", ":0", "MIT-MAGIC-COOKIE-1", cookie]).returncode:
            skip("xauth cannot write a cookie")
        read, write = os.pipe()
        self.processes.spawn(["Xvfb", "-displayfd", str(write), "-screen", "0", "1024x768x24", "-nolisten",
                              "tcp", "-auth", auth], self.log("xvfb"), dict(os.environ), pass_fds=(write,))
        os.close(write)
        # It writes the number, then a newline: the pipe stays open for both.
        number = b""
        while not number.endswith(b"\n") and select.select([read], [], [], PATIENCE)[0]:
            part = os.read(read, 64)
            if not part:
                break
            number += part
        os.close(read)
        number = number.strip()
        if not number.isdigit():
            skip(f"Xvfb did not start, no X server to test in: {tail(self.log('xvfb'))}")
        subprocess.run(["xauth", "-q", "-f", auth, "add", f":{number.decode()}", "MIT-MAGIC-COOKIE-1", cookie],
                       check=True)
        self.x_env = {"DISPLAY": f":{number.decode()}", "XAUTHORITY": auth}
        os.environ.update(self.x_env)
        # Its start-up command runs once it manages windows; a window mapped before that stays
        # unmapped for good.
        ready = os.path.join(self.tmp, "openbox-ready")
        openbox = self.processes.spawn(["openbox", "--sm-disable", "--startup", f"touch {ready}"],
                                       self.log("openbox"), dict(os.environ))
        self.started("openbox", openbox, lambda: os.path.exists(ready))
        self.screen = x11.Screen()
        self.version = subprocess.run(["openbox", "--version"], capture_output=True, text=True).stdout.split("\n")[0]

    def stop(self):
        if hasattr(self, "screen"):
            self.screen.close()
        super().stop()

    def launch(self, program, env=None):
        return super().launch(program, {**self.x_env, **(env or {})})

    def window(self):
        windows = self.screen.windows_of(self.app.pid)
        if len(windows) > 1:
            fail(f"expected one top-level window, found {len(windows)}")
        self.wid = windows[0] if windows else None
        return self.wid

    def hide(self, way):
        subprocess.run(["xdotool", "windowminimize", str(self.wid.id)], check=True, capture_output=True)

    def show(self, way):
        subprocess.run(["xdotool", "windowactivate", "--sync", str(self.wid.id)], check=True, capture_output=True)

    def canvas_at(self):
        return self.screen.geometry(self.wid)[:2]

    def shot(self):
        return self.screen.shot()


class Weston(Desktop):
    """weston, headless, drawing with pixman; --debug lets the screenshooter in."""

    name = "weston"

    def start(self):
        need("weston", "weston-screenshooter")
        self.socket = "qjellybox-weston"
        # weston 10 (Debian 12) names the backend by its module, later ones by a short name.
        for backend in ("headless", "headless-backend.so"):
            weston = self.spawn("weston", ["weston", f"--backend={backend}", "--use-pixman", "--width=1024",
                                           "--height=768", "--idle-time=0", f"--socket={self.socket}", "--debug"],
                                as_desktop=False)
            listening = lambda: os.path.exists(os.path.join(self.runtime, self.socket))
            if poll(lambda: listening() or weston.poll() is not None, STARTING) and weston.poll() is None:
                break
            self.processes.stop(weston)
        else:
            skip(f"weston does not start, no compositor to test in: {tail(self.log('weston'))}")
        self.compositor = weston
        self.version = subprocess.run(["weston", "--version"], capture_output=True, text=True).stdout.strip()
        self.backend = backend
        os.mkdir(os.path.join(self.tmp, "shots"))

    def launch(self, program):
        # Its own protocol log shows what it told the compositor.
        return super().launch(program, {**self.wayland_env(os.path.join(self.runtime, self.socket), False),
                                        "WAYLAND_DEBUG": "1"})

    def shot(self):
        shots = os.path.join(self.tmp, "shots")
        for old in glob.glob(os.path.join(shots, "*.png")):
            os.remove(old)
        with open(self.log("screenshooter"), "ab") as log:
            subprocess.run(["weston-screenshooter"], cwd=shots, stdout=log, stderr=log,
                           env={**self.session, "WAYLAND_DISPLAY": self.socket})
        taken = glob.glob(os.path.join(shots, "*.png"))
        if not taken:
            return None
        with Image.open(taken[0]) as png:
            return png.convert("RGB")


class Sway(Desktop):
    name = "sway"

    def start(self):
        need("sway", "swaymsg", "grim")
        config = os.path.join(self.desk, "sway.config")
        with open(config, "w") as f:
            f.write("output HEADLESS-1 resolution 1024x768\nxwayland disable\ndefault_floating_border none\n")
        os.chmod(config, 0o644)
        sway = self.spawn("sway", ["sway", "-c", config], {"WLR_BACKENDS": "headless", "WLR_RENDERER": "pixman",
                                                          "WLR_LIBINPUT_NO_DEVICES": "1"})

        def answers():
            sockets = glob.glob(os.path.join(self.runtime, "sway-ipc.*.sock"))
            displays = glob.glob(os.path.join(self.runtime, "wayland-?"))
            if not sockets or not displays:
                return False
            self.ipc = {"SWAYSOCK": sockets[0]}
            self.socket = displays[0]
            return subprocess.run(["swaymsg", "-t", "get_version"], env={**os.environ, **self.ipc},
                                  capture_output=True).returncode == 0
        self.started("sway", sway, answers)
        self.version = subprocess.run(["sway", "--version"], capture_output=True, text=True).stdout.strip()

    def launch(self, program):
        return super().launch(program, self.wayland_env(self.socket, False))

    def swaymsg(self, *args):
        return subprocess.run(["swaymsg", *args], env={**os.environ, **self.ipc}, check=True,
                              capture_output=True, text=True).stdout

    def node(self):
        def walk(node):
            if node.get("pid") == self.app.pid:
                return node
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                found = walk(child)
                if found:
                    return found
            return None
        return walk(json.loads(self.swaymsg("-t", "get_tree")))

    def window(self):
        node = self.node()
        return node is not None and node.get("visible")

    def hide(self, way):
        self.swaymsg(f"[pid={self.app.pid}] move scratchpad")

    def show(self, way):
        self.swaymsg(f"[pid={self.app.pid}] scratchpad show")

    def canvas_at(self):
        rect = self.node()["rect"]
        return rect["x"], rect["y"]

    def shot(self):
        path = os.path.join(self.tmp, "shot.ppm")
        if subprocess.run(["grim", "-t", "ppm", path], env={**os.environ, "WAYLAND_DISPLAY": self.socket,
                                                            "XDG_RUNTIME_DIR": self.runtime}).returncode:
            return None
        with Image.open(path) as ppm:
            return ppm.convert("RGB")


class GnomeShell(Desktop):
    name = "gnome"
    hide_ways = ("minimised", "workspace")
    suspends = True

    def start(self):
        need("gnome-shell", "dbus-daemon", "gdbus")
        self.bus("system")
        self.bus("session")
        # Its settings in memory: nothing of the machine's or the user's.
        shell = self.spawn("gnome-shell", ["gnome-shell", "--headless", "--wayland", "--no-x11",
                                           "--virtual-monitor", "1024x768", "--unsafe-mode",
                                           "--wayland-display=qjellybox-gnome"], {"GSETTINGS_BACKEND": "memory"})
        self.owns_name("org.gnome.Shell", shell, "gnome-shell")
        with open(os.path.join(HERE, "gnome_shell.js")) as f:
            script = f.read()
        try:
            self.started("gnome-shell", shell, lambda: self.ready(script))
        except unittest.SkipTest as e:
            skip(f"{e}; its Eval: {tail(self.log('eval'), 2)}")
        self.version = subprocess.run(["gnome-shell", "--version"], capture_output=True, text=True).stdout.strip()
        self.shots = os.path.join(self.desk, "shots")
        os.mkdir(self.shots, 0o700)
        self.processes.owned_by_desktop(self.shots)

    def eval(self, code):
        """code's value, through the shell's Eval; fails where the shell does not run it."""
        try:
            out = self.as_user(["gdbus", "call", "--session", "--dest", "org.gnome.Shell", "--object-path",
                                "/org/gnome/Shell", "--method", "org.gnome.Shell.Eval", code], timeout=PATIENCE)
        except subprocess.CalledProcessError as e:
            fail(f"GNOME Shell's Eval of {code[:60]!r}: {e.stderr.strip()}")
        except subprocess.TimeoutExpired:
            fail(f"GNOME Shell's Eval of {code[:60]!r} does not answer in {PATIENCE} s")
        said = re.fullmatch(r"\((true|false), (.*)\)\s*", out, re.S)
        if not said or said[1] != "true":
            fail(f"GNOME Shell's Eval of {code[:60]!r} says {out.strip()}")
        value = ast.literal_eval(said[2])
        return json.loads(value) if value else None

    def ready(self, script):
        """Whether the shell says it has started; what it waits for, or its Eval's failure, goes
        to the Eval's log when it changes."""
        try:
            said = self.eval(script)
        except AssertionError as e:
            said = str(e)
        else:
            if said is True:
                return True
            said = f"it waits for {said}"
        if said != getattr(self, "waits_for", None):
            self.waits_for = said
            with open(self.log("eval"), "a") as log:
                print(said, file=log)
        return False

    def call(self, method, *args):
        return self.eval(f"jb.{method}({', '.join(json.dumps(a) for a in args)})")

    def launch(self, program):
        return super().launch(program, self.wayland_env(os.path.join(self.runtime, "qjellybox-gnome"), True))

    def frame_rect(self):
        return self.call("frameRect", self.app.pid)

    def window(self):
        return self.frame_rect() is not None

    def app_id(self):
        return self.call("appId", self.app.pid)

    def hide(self, way):
        self.call("hide", self.app.pid, way)

    def show(self, way):
        self.call("show", self.app.pid, way)

    def activate(self):
        self.call("activate", self.app.pid)

    def press_left(self, count):
        self.call("pressLeft", count)

    def drag(self, x, y, dx):
        self.call("drag", x, y, dx)

    def canvas_at(self):
        # Qt draws the title bar and a thin frame: the canvas lies at the window's top-left
        # inside them, the frame as wide below as at the sides.
        x, y, width, height = self.frame_rect()
        side = (width - 800) // 2
        return x + side, y + height - 600 - side

    def shot(self):
        path = os.path.join(self.shots, "shot.png")
        if os.path.exists(path):
            os.remove(path)
        try:
            self.as_user(["gdbus", "call", "--session", "--dest", "org.gnome.Shell.Screenshot", "--object-path",
                          "/org/gnome/Shell/Screenshot", "--method", "org.gnome.Shell.Screenshot.Screenshot",
                          "false", "false", path], timeout=PATIENCE)
        except (subprocess.CalledProcessError, subprocess.TimeoutExpired):
            return None
        with Image.open(path) as png:
            return png.convert("RGB")


class KWin(Desktop):
    """KWin, virtual, compositing in software: it takes no screenshots."""

    name = "kde"
    hide_ways = ("minimised", "workspace")
    suspends = True
    takes_shots = False

    def start(self, width=1024, height=768, nested_in=None):
        need("kwin_wayland", "dbus-daemon", "gdbus")
        if nested_in is None:
            self.bus("session", services=True)
            backend = ["--virtual"]
        else:
            # a window of another desktop's, on its session bus
            self.session, self.runtime, self.desk = nested_in.session, nested_in.runtime, nested_in.desk
            backend = []
        # KWin draws with Qt too, on a platform of its own: not the one the tests set.
        try:
            kwin = self.spawn("kwin", ["kwin_wayland", *backend, "--width", str(width), "--height", str(height),
                                       "--no-lockscreen", "--socket", "qjellybox-kde"],
                              {"WAYLAND_DISPLAY": "qjellybox-gnome"} if nested_in else {})
        except PermissionError as e:
            # Debian 12's KWin carries file capabilities; where the machine's bounding set lacks
            # them (a container), the kernel will not start it.
            skip(f"kwin_wayland does not start: {e} (it carries file capabilities this machine's bounding set lacks)")
        self.owns_name("org.kde.KWin", kwin, "kwin")
        self.started("kwin", kwin, lambda: os.path.exists(os.path.join(self.runtime, "qjellybox-kde")))
        self.version = subprocess.run(["kwin_wayland", "--version"], capture_output=True, text=True).stdout.strip()
        self.scripts = 0

    def launch(self, program, debug=True):
        return super().launch(program, {**self.wayland_env(os.path.join(self.runtime, "qjellybox-kde"), True),
                                        **({"WAYLAND_DEBUG": "1"} if debug else {})})

    def script(self, call):
        """What the KWin script answers to call, through KWin's log."""
        self.scripts += 1
        name = f"qjellybox-{os.getpid()}-{self.scripts}"
        mark = name + ":"
        path = os.path.join(self.desk, name + ".js")
        with open(os.path.join(HERE, "kwin.js")) as f, open(path, "w") as script:
            script.write(f"const jbPid = {self.app.pid}, jbMark = {json.dumps(mark)};\n{f.read()}\njbAnswer({call});\n")
        os.chmod(path, 0o644)
        dbus = ["gdbus", "call", "--session", "--dest", "org.kde.KWin"]
        out = self.as_user([*dbus, "--object-path", "/Scripting", "--method", "org.kde.kwin.Scripting.loadScript",
                            path, name])
        number = re.sub(r"\D", "", out)
        for object_path in (f"/Scripting/Script{number}", f"/{number}"):
            try:
                self.as_user([*dbus, "--object-path", object_path, "--method", "org.kde.kwin.Script.run"])
                break
            except subprocess.CalledProcessError:
                continue
        else:
            fail(f"KWin runs no script {number}")

        def said():
            with open(self.log("kwin"), errors="replace") as log:
                for line in log:
                    if mark in line:
                        return [json.loads(line.split(mark, 1)[1])]
            return None
        answer = poll(said, 5 * ROOM)
        return answer[0] if answer else fail(f"KWin's script says nothing to {call}")

    def window(self):
        return self.script("jb.found()")

    def app_id(self):
        resource_class, desktop_file = self.script("jb.appId()")
        return resource_class if resource_class == desktop_file else \
            f"resourceClass {resource_class}, desktopFileName {desktop_file}"

    def hide(self, way):
        self.script(f"jb.hide({json.dumps(way)})")

    def show(self, way):
        self.script(f"jb.show({json.dumps(way)})")


DESKTOPS = {desktop.name: desktop for desktop in (Openbox, Weston, Sway, GnomeShell, KWin)}
