"""What the drivers of the real program share: a display server and a session bus of their own
(an X server, with or without a window manager, or a headless Wayland compositor), the processes
started on them, the environment a game gets there, and the one X request xdotool of this age
cannot make.

    from xsession import Failure, Session, game_env, log, wait_until

Every process started through a Session is ended by stop_all, with whatever it started in turn.
"""

import ctypes
import ctypes.util
import os
import select
import signal
import re
import subprocess
import time

SCREEN = "1024x768x24"
START = time.monotonic()


class Failure(Exception):
    pass


def log(msg):
    print(f"[{time.monotonic() - START:6.1f}s] {msg}", flush=True)


def die_with_parent():
    # A child outlives a driver killed from outside (a CTest timeout) by no more than a moment.
    libc = ctypes.CDLL(ctypes.util.find_library("c"), use_errno=True)
    libc.prctl(1, signal.SIGKILL)  # PR_SET_PDEATHSIG
    os.setpgrp()


def wait_until(what, probe, timeout, app=None, interval=0.1, progress=None):
    """Polls probe() until it returns something true; fails after timeout seconds. With
    progress, the wait follows the program instead: it fails only after timeout seconds in
    which progress() never returned true (the program showed nothing new)."""
    started = time.monotonic()
    deadline = started + timeout
    last_error = None
    while True:
        if app is not None:
            app.check_alive()
        try:
            result = probe()
            if result:
                return result
        except Failure:
            raise
        except Exception as e:  # the bus or the X server answers with errors while a window comes or goes
            last_error = e
        now = time.monotonic()
        if progress is not None and progress():
            deadline = now + timeout
        if now > deadline:
            extra = f" (last error: {last_error})" if last_error else ""
            if progress is not None:
                raise Failure(f"timed out waiting for {what}: nothing changed in the last {timeout}s "
                              f"of {now - started:.1f}s{extra}")
            raise Failure(f"timed out after {timeout}s waiting for {what}{extra}")
        time.sleep(interval)


def wait_ended(proc, timeout, who, after, output=lambda: ""):
    """Waits for proc, which `after` should have ended, to end with status 0; fails otherwise,
    with what output() says of it."""
    try:
        status = proc.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        raise Failure(f"{who} did not end within {timeout} s after {after}")
    if status != 0:
        raise Failure(f"{who} ended with status {status} after {after}\n{output()}".rstrip())
    log(f"{who} ended with status 0 after {after}")


def read_line(fd, what, timeout=15):
    """One line from a pipe a starting server writes its name or address into; closes fd."""
    data = b""
    deadline = time.monotonic() + timeout
    while not data.endswith(b"\n"):
        left = deadline - time.monotonic()
        if left <= 0 or not select.select([fd], [], [], left)[0]:
            raise Failure(f"timed out waiting for {what}")
        chunk = os.read(fd, 256)
        if not chunk:
            raise Failure(f"{what}: the process ended before saying it")
        data += chunk
    os.close(fd)
    return data.decode().strip()


def descendants(pids):
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                stat = f.read()
        except OSError:
            continue
        ppid = int(stat.rsplit(")", 1)[1].split()[1])
        children.setdefault(ppid, []).append(int(entry))
    found, todo = [], list(pids)
    while todo:
        pid = todo.pop()
        for child in children.get(pid, []):
            found.append(child)
            todo.append(child)
    return found


def game_env(session, home, runtime, **extra):
    """A game's environment in the session, as on a desktop: a home, a runtime folder of its
    own and the session bus, so nothing has a reason to make a fallback folder. The sanitizers'
    options pass through."""
    env = {
        "PATH": "/usr/bin:/bin",
        "HOME": home,
        "XDG_RUNTIME_DIR": runtime,
        "LANG": "C.UTF-8",
        "DBUS_SESSION_BUS_ADDRESS": session.bus,
    }
    if session.wayland:
        # As on a Wayland desktop: no X display, and Qt left to choose its platform itself.
        env["WAYLAND_DISPLAY"] = session.wayland
    else:
        env["DISPLAY"] = session.display
        env["QT_QPA_PLATFORM"] = "xcb"
    env.update(extra)
    for keep in ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"):
        if keep in os.environ:
            env[keep] = os.environ[keep]
    return env


class _ClientMessage(ctypes.Structure):
    _fields_ = [
        ("type", ctypes.c_int),
        ("serial", ctypes.c_ulong),
        ("send_event", ctypes.c_int),
        ("display", ctypes.c_void_p),
        ("window", ctypes.c_ulong),
        ("message_type", ctypes.c_ulong),
        ("format", ctypes.c_int),
        ("data", ctypes.c_long * 5),
    ]


class _XEvent(ctypes.Union):
    _fields_ = [("xclient", _ClientMessage), ("pad", ctypes.c_long * 24)]


# The window managers a session can run, as started there. Each puts up the EWMH check
# window once it manages the screen.
WINDOW_MANAGERS = {
    "openbox": ["openbox", "--sm-disable"],
    "icewm": ["icewm"],
    "xfwm4": ["xfwm4", "--compositor=off"],
    "fluxbox": ["fluxbox"],
}
# Where Debian keeps what fluxbox gives a new user (its style and toolbar among them).
FLUXBOX_INIT = "/etc/X11/fluxbox/init"


class Session:
    """A display server and a session bus of their own, and every process started on them; each
    process's output goes to a log in tmp. The display is an X server (display), with the
    window manager wm when one was asked for, or a Wayland compositor (wayland, its socket)."""

    def __init__(self, tmp):
        self.tmp = tmp
        self.procs = []
        self.display = None
        self.wayland = None
        self.wm = None
        self.bus = None
        self._x = None

    def mkdir(self, name):
        path = os.path.join(self.tmp, name)
        os.makedirs(path, exist_ok=True)
        return path

    def spawn(self, argv, log_name, env, cwd=None, pass_fds=()):
        out = open(os.path.join(self.tmp, log_name), "wb")
        p = subprocess.Popen(argv, stdout=out, stderr=subprocess.STDOUT, env=env, cwd=cwd, pass_fds=pass_fds,
                             preexec_fn=die_with_parent)
        out.close()
        self.procs.append(p)
        return p

    def log_text(self, log_name):
        try:
            with open(os.path.join(self.tmp, log_name), errors="replace") as f:
                return f.read()
        except OSError:
            return ""

    def _base_env(self):
        return {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": self.mkdir("driver-home"), "LANG": "C.UTF-8"}

    def _start_bus(self, env):
        r, w = os.pipe()
        self.spawn(["dbus-daemon", "--session", "--nofork", f"--print-address={w}"], "dbus.log", env, pass_fds=(w,))
        os.close(w)
        self.bus = read_line(r, "dbus-daemon to report its address")

    def start(self, screen=SCREEN, wm=None):
        """Xvfb, then the session bus on it, then the window manager wm (a WINDOW_MANAGERS key)."""
        base_env = self._base_env()
        r, w = os.pipe()
        self.spawn(["Xvfb", "-displayfd", str(w), "-screen", "0", screen, "-nolisten", "tcp", "-noreset"],
                   "xvfb.log", base_env, pass_fds=(w,))
        os.close(w)
        self.display = ":" + read_line(r, "Xvfb to report its display")
        base_env["DISPLAY"] = self.display
        log(f"Xvfb on {self.display}")
        self._start_bus(base_env)
        if wm:
            argv, env = WINDOW_MANAGERS[wm], {**base_env, "DBUS_SESSION_BUS_ADDRESS": self.bus}
            if wm == "fluxbox":
                argv = [*argv, "-rc", self._fluxbox_home(env)]
            self.spawn(argv, f"{wm}.log", env)
            deadline = time.monotonic() + 15
            while not self.root_property("_NET_SUPPORTING_WM_CHECK"):
                if time.monotonic() > deadline or any(p.poll() is not None for p in self.procs):
                    raise Failure(f"{wm} did not take the screen\n{self.log_text(f'{wm}.log')}")
                time.sleep(0.05)
            self.wm = wm
            log(f"{wm} manages {self.display}")

    def _fluxbox_home(self, env):
        """A home of fluxbox's own in tmp, where it copies its default files, and its settings
        file there: a new user's, but with no wallpaper, whose setter puts up an error box when
        it finds no image viewer it knows. ~/.fluxbox must exist beforehand, or fluxbox copies
        its default settings over the file it is given."""
        home = self.mkdir("fluxbox-home")
        os.makedirs(os.path.join(home, ".fluxbox"), exist_ok=True)
        overlay = os.path.join(home, "no-wallpaper")
        with open(overlay, "w") as f:
            f.write("background: none\n")
        try:
            with open(FLUXBOX_INIT) as f:
                defaults = f.read()
        except OSError:
            defaults = ""
        rc = os.path.join(home, "init")
        with open(rc, "w") as f:
            f.write(f"{defaults}\nsession.styleOverlay: {overlay}\n")
        env["HOME"] = home
        return rc

    def start_wayland(self, screen=SCREEN):
        """A headless weston with no X server beside it, then the session bus. Screenshots need
        weston's debug protocols and a renderer that keeps pixels (pixman)."""
        base_env = self._base_env()
        runtime = self.mkdir("weston-runtime")
        os.chmod(runtime, 0o700)
        width, height = screen.split("x")[:2]
        version = subprocess.run(["weston", "--version"], capture_output=True, text=True, timeout=10).stdout
        major = int(m.group(1)) if (m := re.search(r"(\d+)\.", version)) else 0
        renderer = ["--renderer=pixman"] if major >= 12 else ["--use-pixman"]
        self.spawn(["weston", "--backend=headless-backend.so", *renderer, "--socket=tulvo-wayland",
                    f"--width={width}", f"--height={height}", "--idle-time=0", "--debug"], "weston.log",
                   {**base_env, "XDG_RUNTIME_DIR": runtime})
        socket = os.path.join(runtime, "tulvo-wayland")
        deadline = time.monotonic() + 15
        while not os.path.exists(socket):
            if time.monotonic() > deadline or any(p.poll() is not None for p in self.procs):
                raise Failure(f"weston did not start\n{self.log_text('weston.log')}")
            time.sleep(0.05)
        self.wayland = socket  # an absolute path: each game keeps a runtime folder of its own
        log(f"weston {version.split()[-1] if version.split() else '?'} on {socket}")
        self._start_bus(base_env)

    def root_property(self, name):
        """A property of the X root window as xprop prints it, or None when it is not set."""
        return self.window_property("-root", name)

    def window_property(self, window, name):
        where = ["-root"] if window == "-root" else ["-id", str(window)]
        out = subprocess.run(["xprop", "-display", self.display, *where, name], capture_output=True, text=True,
                             timeout=10).stdout
        # "NAME(TYPE) = value", or "NAME(WINDOW): window id # 0x…", or "NAME:  not found."
        m = re.match(r"[^(:]+\([^)]*\)(?: = |: )(.*)", out.strip(), re.S)
        return m.group(1).strip() if m else None

    def frame_extents(self, window_id):
        """Left, right, top, bottom of the frame the window manager says it drew (0 with none)."""
        value = self.window_property(window_id, "_NET_FRAME_EXTENTS")
        return tuple(int(v) for v in value.split(",")) if value else (0, 0, 0, 0)

    def geometry(self, window_id):
        """Position and size of an X window's client area, as the X server has it."""
        info = subprocess.run(["xwininfo", "-display", self.display, "-id", str(window_id)], capture_output=True,
                              text=True, timeout=10).stdout
        fields = dict(line.strip().split(":", 1) for line in info.splitlines() if ":" in line)
        return tuple(int(fields[k]) for k in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"))

    def outer_geometry(self, window_id, with_extents=False):
        """Position and size of a window with its frame, measured from outside: the frame read
        on both sides of the window's geometry, and again until the two readings agree, so that a
        frame drawn in between is not mixed with the geometry from before it. With with_extents,
        the frame too (left, right, top, bottom)."""
        before = self.frame_extents(window_id)
        while True:
            x, y, w, h = self.geometry(window_id)
            after = self.frame_extents(window_id)
            if after == before:
                break
            before = after
        left, right, top, bottom = after
        outer = (x - left, y - top, w + left + right, h + top + bottom)
        return (outer, after) if with_extents else outer

    def xdotool(self, *args):
        r = subprocess.run(["xdotool", *args], capture_output=True, text=True, timeout=10,
                           env={**os.environ, "DISPLAY": self.display})
        return r.stdout

    def click(self, x, y):
        self.xdotool("mousemove", "--sync", str(x), str(y))
        self.xdotool("click", "1")

    def close_window(self, window_id):
        """What a close box does: WM_DELETE_WINDOW, which the window may answer by hiding,
        rather than destroying the window as xdotool would."""
        if self._x is None:
            x = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
            x.XOpenDisplay.restype = ctypes.c_void_p
            x.XOpenDisplay.argtypes = [ctypes.c_char_p]
            x.XInternAtom.restype = ctypes.c_ulong
            x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
            x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
            x.XFlush.argtypes = [ctypes.c_void_p]
            x.XCloseDisplay.argtypes = [ctypes.c_void_p]
            self._x = x
        dpy = self._x.XOpenDisplay(self.display.encode())
        if not dpy:
            raise Failure(f"cannot open X display {self.display}")
        try:
            ev = _XEvent()
            ev.xclient.type = 33  # ClientMessage
            ev.xclient.window = window_id
            ev.xclient.message_type = self._x.XInternAtom(dpy, b"WM_PROTOCOLS", 0)
            ev.xclient.format = 32
            ev.xclient.data[0] = self._x.XInternAtom(dpy, b"WM_DELETE_WINDOW", 0)
            ev.xclient.data[1] = 0  # CurrentTime
            self._x.XSendEvent(dpy, window_id, 0, 0, ctypes.byref(ev))
            self._x.XFlush(dpy)
        finally:
            self._x.XCloseDisplay(dpy)

    def stop_all(self):
        """Ends every process started here and whatever they started in turn, children first
        (a tracee outlives a killed tracer)."""

        def start_time(pid):
            try:
                with open(f"/proc/{pid}/stat") as f:
                    return f.read().rsplit(")", 1)[1].split()[19]
            except OSError:
                return None

        mine = [p.pid for p in self.procs]
        everyone = [(pid, start_time(pid)) for pid in descendants(mine) + mine]
        for sig in (signal.SIGTERM, signal.SIGKILL):
            for pid, started in everyone:
                if started is not None and start_time(pid) == started:  # still the same process
                    try:
                        os.kill(pid, sig)
                    except ProcessLookupError:
                        pass
            deadline = time.monotonic() + 3
            while time.monotonic() < deadline and any(p.poll() is None for p in self.procs):
                time.sleep(0.05)
        for p in self.procs:
            try:
                p.wait(timeout=1)
            except subprocess.TimeoutExpired:
                pass
