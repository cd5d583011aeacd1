#!/usr/bin/env python3
"""Whole sessions of the real program under strace, on an X server of its own, driven with
xdotool; fails when the program created, wrote, renamed or removed a file, bound a socket to a
path, or started a process.

    nowrite.py BINARY [--plain PLAIN] [--keep DIR] [--run N]…
                                     play the runs (DIR keeps the traces and the pictures; --run
                                     plays run N alone, from 1); with PLAIN, the game's windows
                                     as a plain Qt program, also the start under limits
    nowrite.py --self-test           check the trace filter on sample lines

The session: start, the colour dialog with a colour typed in, added to the custom colours (Qt
before 6.9 would save those) and confirmed with OK, the About window opened and closed, five
strikes, the win box closed, " Выход". It is played in each session of RUNS: a desktop's (with
Qt's own options on the command line, which must change nothing), one with no session bus and
no XDG_RUNTIME_DIR, a game installed under a folder whose name is not UTF-8, and one whose pistol
clip is larger than its player, one whose XDG_RUNTIME_DIR names a folder that does not exist
(as after su), and one whose user font folder has no cache yet. A run with no display at all:
one line on standard error, exit status 1, no core file. Under limits of open files and of
address space, the game must start wherever the plain program starts; a start that fails says
how it ended and what it said last, beside the plain program's starts at the same limit just
after: where those fail too, a busy machine moved the limit, and both are tried a step higher.

The one exception: fontconfig, which finds the fonts for Qt, writes its cache of a font folder
that has none (a font the user has just added), into its cache folder, as it does for any
program that shows text. The cold-cache run allows exactly that and says which files it was.

What counts as writing a file, judged from successful calls only (strace -z):
  - an open or creat that asks for writing, creating, truncating or appending, unless the fd it
    gives is a device under /dev (not /dev/shm or /dev/mqueue, which hold real files);
  - any call that changes the file tree or a file's metadata: mkdir, rename, unlink, rmdir, link,
    symlink, mknod, truncate, chmod, chown, utime, xattrs (on any path);
  - a write, truncate, allocation or metadata change through an fd that names a path (strace -y),
    unless that path is such a device or an anonymous memory file (memfd).
Writes to sockets, pipes and eventfds are the X connection, the session bus and Qt's own wake-ups:
talk, not files; but a socket bound to a path is a file (a bus launched for the game would make
one). A process started is a fork or clone without CLONE_THREAD, or an exec of anything but the
game. HOME, XDG_RUNTIME_DIR (where there is one), TMPDIR and the working directory must also be
empty afterwards.
"""

import argparse
import os
import re
import resource
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # nothing lands in the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "pylib"))
from xsession import Failure, Session, die_with_parent, game_env, log  # noqa: E402
import design  # noqa: E402

MAIN_TITLE = design.WINDOW_TITLE
BOX_TITLE = design.APP_TITLE
ABOUT_TITLE = design.ABOUT_TITLE
SCREEN = (1024, 768)
MAROON = design.BACKGROUND
LIME = design.GAUGE_EMPTY
CHOSEN = (0x30, 0x60, 0xC0)
# Client coordinates of the design.
BUTTONS = [w.place for w in design.WEAPONS]
COLOUR_BUTTON = design.COLOUR_BUTTON[1]
BACKGROUND_SPOT = (5, 300)  # no control covers it
# The left end of the bar: black while health is left, lime at 0.
GAUGE_EMPTY_SPOT = (design.GAUGE[1][0] + 4, design.GAUGE[1][1] + design.GAUGE[1][3] // 2)

WRITE_FLAGS = ("O_WRONLY", "O_RDWR", "O_CREAT", "O_TRUNC", "O_APPEND", "O_TMPFILE")
OPENS = {"open", "openat", "openat2", "creat"}
TREE_CHANGES = {
    "mkdir", "mkdirat", "rename", "renameat", "renameat2", "unlink", "unlinkat", "rmdir", "link", "linkat",
    "symlink", "symlinkat", "mknod", "mknodat", "truncate", "chmod", "fchmodat", "chown", "lchown", "fchownat",
    "utime", "utimes", "utimensat", "futimesat", "setxattr", "lsetxattr", "removexattr", "lremovexattr",
}
FD_CHANGES = {
    "write", "pwrite64", "writev", "pwritev", "pwritev2", "ftruncate", "fallocate", "fchmod", "fchown",
    "fsetxattr", "fremovexattr", "copy_file_range", "sendfile", "splice",
}
SPAWNS = {"clone", "clone2", "clone3", "fork", "vfork"}
EXECS = {"execve", "execveat"}
# Every call that takes a path, those above that act through an fd, processes and binds.
TRACED = ["%file", "%process", "bind", *sorted(FD_CHANGES)]


# --- the filter -----------------------------------------------------------------------------

LINE = re.compile(r"^(?P<name>\w+)\((?P<args>.*)\)\s+=\s+(?P<ret>-?\d+|0x[0-9a-f]+)(?:<(?P<retpath>.*)>)?")
FD_PATH = re.compile(r"^\s*-?\d+<(?P<path>[^>]*)>")


def harmless_target(path):
    """A device or an anonymous memory file: writing it writes no file."""
    if path.startswith("/memfd:"):
        return True
    return path.startswith("/dev/") and not path.startswith(("/dev/shm/", "/dev/mqueue/"))


def judge(line, game=None):
    """The reason a trace line shows a file being written or a process started, or None. An
    exec of a program named `game` is the game itself (strace escapes the bytes of a folder
    that is not UTF-8, so only the name is compared)."""
    m = LINE.match(line)
    if not m or m["ret"] == "-1":
        return None
    name, args = m["name"], m["args"]
    if name in SPAWNS:
        return None if "CLONE_THREAD" in args else f"started a process: {name}({args[:60]}…)"
    if name in EXECS:
        program = args.split('"')[1] if args.startswith('"') else ""
        return None if game and program.endswith("/" + game) else f"ran a program: {args[:80]}"
    if name == "bind":
        return f"bound a socket to a path: {args}" if 'sun_path="' in args else None
    if name in OPENS:
        asks_write = name == "creat" or any(f in args for f in WRITE_FLAGS)
        if asks_write and not harmless_target(m["retpath"] or ""):
            return f"opened for writing: {m['retpath'] or args}"
        return None
    if name in TREE_CHANGES:
        return f"{name}: {args}"
    if name in FD_CHANGES:
        fd = FD_PATH.match(args)
        path = fd["path"] if fd else ""
        if path.startswith("/") and not harmless_target(path):
            return f"{name} to {path}"
    return None


SELF_TEST = [
    # (trace line, written?)
    ('openat(AT_FDCWD</w>, "/usr/lib/x86_64-linux-gnu/libQt6Core.so.6", O_RDONLY|O_CLOEXEC) = 3</usr/lib/x86_64-linux-gnu/libQt6Core.so.6.4.2>', False),
    ('openat(AT_FDCWD</w>, "/home/u/.config/QtProject.conf", O_WRONLY|O_CREAT|O_TRUNC|O_CLOEXEC, 0666) = 7</home/u/.config/QtProject.conf>', True),
    ('openat(AT_FDCWD</w>, "log.txt", O_RDWR|O_APPEND) = 4</w/log.txt>', True),
    ('openat(AT_FDCWD</w>, "/tmp", O_RDWR|O_EXCL|O_TMPFILE, 0600) = 5</tmp/#123 (deleted)>', True),
    ('openat(AT_FDCWD</w>, "/dev/null", O_RDWR|O_CLOEXEC) = 3</dev/null<char 1:3>>', False),
    ('openat(AT_FDCWD</w>, "/dev/dri/renderD128", O_RDWR|O_CLOEXEC) = 9</dev/dri/renderD128<char 226:128>>', False),
    ('openat(AT_FDCWD</w>, "/dev/shm/qt-shm", O_RDWR|O_CREAT|O_EXCL, 0600) = 9</dev/shm/qt-shm>', True),
    ('creat("/w/out", 0644) = 3</w/out>', True),
    ('mkdir("/tmp/runtime-root", 0700) = 0', True),
    ('mkdirat(AT_FDCWD</w>, "cache", 0777) = 0', True),
    ('rename("/h/a.tmp", "/h/a") = 0', True),
    ('unlinkat(AT_FDCWD</w>, "x.lock", 0) = 0', True),
    ('utimensat(AT_FDCWD</w>, "/h/.cache/x", NULL, 0) = 0', True),
    ('write(3</h/.config/QtProject.conf>, "[Qt]\\ncustomColors=..."..., 40) = 40', True),
    ('ftruncate(7</h/settings.ini>, 0) = 0', True),
    ('write(5<socket:[12345]>, "\\1\\0"..., 32) = 32', False),
    ('writev(4<socket:[99]>, [{iov_base="\\2\\0", iov_len=4}], 1) = 4', False),
    ('write(8<pipe:[777]>, "\\0", 1) = 1', False),
    ('write(6<anon_inode:[eventfd]>, "\\1\\0\\0\\0\\0\\0\\0\\0", 8) = 8', False),
    ('write(2</dev/pts/0<char 136:0>>, "QStandardPaths: ...", 40) = 40', False),
    ('ftruncate(11</memfd:xshmfence (deleted)>, 4) = 0', False),
    ('write(1</w/stdout.log>, "hello", 5) = 5', True),
    ('newfstatat(AT_FDCWD</w>, "/usr/share/fonts", {st_mode=S_IFDIR|0755, ...}, 0) = 0', False),
    ('access("/etc/fonts/fonts.conf", R_OK) = 0', False),
    ('readlink("/proc/self/exe", "/b/tulvobash", 4095) = 12', False),
    ('+++ exited with 0 +++', False),
    ('clone3({flags=CLONE_VM|CLONE_FS|CLONE_FILES|CLONE_SIGHAND|CLONE_THREAD|CLONE_SYSVSEM, child_tid=0x7f} => {parent_tid=[13]}, 88) = 13', False),
    ('clone(child_stack=NULL, flags=CLONE_CHILD_CLEARTID|CLONE_CHILD_SETTID|SIGCHLD, child_tidptr=0x7f) = 15', True),
    ('clone3({flags=CLONE_VM|CLONE_VFORK, exit_signal=SIGCHLD, stack=0x7f, stack_size=0x9000}, 88) = 16', True),
    ('vfork() = 17', True),
    ('execve("/usr/bin/dbus-launch", ["dbus-launch", "--autolaunch", "3d12"...], 0x7ff /* 5 vars */) = 0', True),
    ('execve("/usr/bin/dbus-launch", ["dbus-launch"], 0x7ff /* 5 vars */) = -1 ENOENT (No such file or directory)', False),
    ('execve("/b/tulvobash", ["/b/tulvobash"], 0x7ff /* 9 vars */) = 0', False),
    ('bind(5<socket:[123]>, {sa_family=AF_UNIX, sun_path="/tmp/dbus-Xc1"}, 110) = 0', True),
    ('bind(5<socket:[123]>, {sa_family=AF_UNIX, sun_path=@"/tmp/dbus-Xc1"}, 20) = 0', False),
]


def self_test():
    wrong = [(line, want) for line, want in SELF_TEST if (judge(line, "tulvobash") is not None) != want]
    for line, want in wrong:
        print(f"{'missed' if want else 'wrongly flagged'}: {line}", file=sys.stderr)
    if wrong:
        return 1
    print(f"filter: all {len(SELF_TEST)} sample lines judged as expected")
    return 0


def written_files(trace_dir, game, unread=None):
    """What the traces show written or started, and the number of calls; a call that names the
    file `unread` (other than in the game's own command line) counts too."""
    found, calls = [], 0
    for name in sorted(os.listdir(trace_dir)):
        with open(os.path.join(trace_dir, name), errors="replace") as f:
            for line in f:
                calls += 1
                why = judge(line, game)
                if not why and unread and unread in line and not line.startswith(tuple(EXECS)):
                    why = f"looked at {unread}"
                if why:
                    found.append(f"{name}: {why}")
    return found, calls


# --- the X server, the bus and the game ----------------------------------------------------


class Display(Session):
    """Pointer, keys, pictures and windows of the session's X server."""

    def windows(self):
        """The visible top-level windows with a name: {id: name}."""
        ids = self.xdotool("search", "--onlyvisible", "--name", ".").split()
        return {int(w): self.xdotool("getwindowname", w).strip() for w in ids}

    def wait_window(self, title, timeout, alive):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            alive()
            found = [w for w, name in self.windows().items() if name == title]
            if found:
                return found[0]
            time.sleep(0.1)
        raise Failure(f'no window "{title}" within {timeout}s; showing: {sorted(self.windows().values())}')

    def wait_gone(self, window, timeout, alive):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            alive()
            if window not in self.windows():
                return
            time.sleep(0.1)
        raise Failure(f'window "{self.windows().get(window)}" still showing after {timeout}s')

    def geometry(self, window):
        out = self.xdotool("getwindowgeometry", "--shell", str(window))
        v = dict(line.split("=", 1) for line in out.split())
        return int(v["X"]), int(v["Y"]), int(v["WIDTH"]), int(v["HEIGHT"])

    def layout(self, layouts):
        subprocess.run(["setxkbmap", "-display", self.display, "-layout", layouts], check=True, timeout=20)
        time.sleep(0.3)  # the clients take in the new keyboard

    def keys(self, *keys):
        for k in keys:
            self.xdotool("key", k)
            time.sleep(0.15)

    def picture(self, x, y, w, h, keep=None):
        """The screen's pixels in a rectangle: rows of (r, g, b)."""
        ppm = subprocess.run(["import", "-display", self.display, "-window", "root", "-crop", f"{w}x{h}+{x}+{y}",
                              "-depth", "8", "ppm:-"], capture_output=True, timeout=20, check=True).stdout
        if keep:
            with open(keep, "wb") as f:
                f.write(ppm)
        magic, size, depth, data = ppm.split(b"\n", 3)
        pw, ph = (int(v) for v in size.split())
        if magic != b"P6" or depth != b"255" or (pw, ph) != (w, h):
            raise Failure(f"unexpected picture from import: {magic} {size} {depth}")
        return [[tuple(data[(r * w + c) * 3:(r * w + c) * 3 + 3]) for c in range(w)] for r in range(h)]

    def pixel(self, x, y):
        return self.picture(x, y, 1, 1)[0][0]


def menu_titles(picture):
    """The menu bar's entries, left to right, as (first, last) columns of their dark text."""
    dark = [any(sum(row[c]) < 200 for row in picture) for c in range(len(picture[0]))]
    groups, start, gap = [], None, 0
    for c, d in enumerate(dark + [False] * 12):
        if d:
            if start is None:
                start = c
            gap, last = 0, c
        elif start is not None:
            gap += 1
            if gap >= 10:  # wider than any space between letters
                groups.append((start, last))
                start = None
    return groups


# Qt's own options, which the game must not obey: an invisible platform, another geometry and
# a style sheet that would repaint every window.
STYLE_SHEET = "* { background: yellow; }"


def qt_options(tmp):
    style = os.path.join(tmp, "style.qss")
    with open(style, "w") as f:
        f.write(STYLE_SHEET)
    return ["-platform", "minimal", "-qwindowgeometry", "200x100+600+500", "-stylesheet", style]


OVERSIZED = (640, 480)  # against its player's 223 x 228


def install(binary, tmp, folder, oversized=None):
    """A copy of the game and its clips in `folder` (bytes, kept as they are) under tmp; the
    program's path."""
    root = os.path.join(tmp, os.fsdecode(folder))
    os.makedirs(root)
    game = os.path.join(root, "tulvobash")
    shutil.copy2(binary, game)
    shutil.copytree(os.path.join(os.path.dirname(binary), "avi"), os.path.join(root, "avi"))
    if oversized:
        w, h = OVERSIZED
        subprocess.run(["ffmpeg", "-v", "error", "-f", "lavfi", "-i", f"color=c=0x20a0a0:s={w}x{h}:r=10:d=0.5",
                        "-c:v", "rawvideo", "-pix_fmt", "bgr24", "-y", os.path.join(root, "avi", oversized)],
                       check=True, timeout=60, capture_output=True)
    return game


# The sessions played: what each changes of a desktop session's environment (None removes a
# variable), the arguments given, and where the game is installed (None: the build's own).
RUNS = [
    ("a desktop session, with Qt's own options given", {}, qt_options, None),
    ("no session bus and no XDG_RUNTIME_DIR", {"DBUS_SESSION_BUS_ADDRESS": None, "XDG_RUNTIME_DIR": None}, None, None),
    ("installed under a folder whose name is not UTF-8", {}, None, {"folder": "Игры".encode("cp1251")}),
    ("a clip larger than its player", {}, None, {"folder": b"game", "oversized": "Gun.avi"}),
    ("XDG_RUNTIME_DIR names a folder that does not exist", {"XDG_RUNTIME_DIR": "{tmp}/gone"}, None, None),
    ("a user font folder whose cache is cold", {}, None, None, {"cold_fonts": True}),
]
# A font of the system's, copied into the user's font folder: a folder fontconfig has no cache of.
SOME_FONTS = ["/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
              "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf"]


def font_cache_roots(home):
    """Where fontconfig keeps its caches (Debian's fonts.conf): the system's, the user's, the old one."""
    return ["/var/cache/fontconfig/", os.path.join(home, ".cache", "fontconfig") + "/",
            os.path.join(home, ".fontconfig") + "/"]


def in_font_cache(reason, home):
    """True when every path a judged call names lies in a font cache (or makes the user's cache
    folder)."""
    paths = re.findall(r'"(/[^"]*)"|<(/[^>]*)>', reason)
    paths = [a or b for a, b in paths] or [reason[reason.find("/"):]]
    roots = font_cache_roots(home)
    parents = {os.path.join(home, ".cache"), *(r.rstrip("/") for r in roots)}
    return all(any(os.path.normpath(p).startswith(r) or os.path.normpath(p) in parents for r in roots)
               for p in paths)


def play(binary, tmp, keep, changes, options, installed, extra=None):
    extra = extra or {}
    home, runtime, temp, work, trace = (os.path.join(tmp, d) for d in ("home", "runtime", "temp", "work", "trace"))
    for d in (home, runtime, temp, work, trace):
        os.makedirs(d)
    os.chmod(runtime, 0o700)
    if extra.get("cold_fonts"):
        font = next((f for f in SOME_FONTS if os.path.exists(f)), None)
        if not font:
            raise Failure(f"none of {SOME_FONTS} to put in the user's font folder")
        os.makedirs(os.path.join(home, ".fonts"))
        shutil.copy(font, os.path.join(home, ".fonts", "cold.ttf"))
    system_caches = set(os.listdir("/var/cache/fontconfig")) if os.path.isdir("/var/cache/fontconfig") else None
    args = options(tmp) if options else []
    if installed:
        binary = install(binary, tmp, **installed)
    display = Display(tmp)
    try:
        display.start(f"{SCREEN[0]}x{SCREEN[1]}x24")
        # A Russian desktop's keyboard: the dialog's access letters are Cyrillic.
        display.layout("us,ru")

        # A temporary folder of the run's own: a fallback runtime folder would be made in it.
        env = {**game_env(display, home, runtime), "TMPDIR": temp}
        for name, value in changes.items():
            if value is None:
                env.pop(name, None)
            else:
                env[name] = value.format(tmp=tmp)
        strace = ["strace", "-f", "-ff", "-qq", "-y", "-z", "-s", "96", "-o", os.path.join(trace, "t"),
                  "-e", "trace=" + ",".join(TRACED), binary, *args]
        game = display.spawn(strace, "game.log", env, cwd=work)
        started = time.monotonic()
        log(f"{binary!r} {' '.join(args)} under strace on {display.display}")

        def alive():
            if game.poll() is not None:
                raise Failure(f"the game ended early with status {game.returncode}:\n{display.log_text('game.log')}")

        main = display.wait_window(MAIN_TITLE, 30, alive)
        wx, wy, ww, wh = display.geometry(main)
        time.sleep(0.5)  # its first paint
        column = [row[0] for row in display.picture(wx + 5, wy, 1, 60)]
        if MAROON not in column:
            raise Failure(f"no maroon client area below the menu bar at x={wx + 5}: {column}")
        top = wy + column.index(MAROON)
        log(f"main window {ww}x{wh} at {wx},{wy}; the client area starts {top - wy} px down")

        def at(x, y):
            return wx + x, top + y

        def centre(rect):
            x, y, w, h = rect
            return at(x + w // 2, y + h // 2)

        titles = menu_titles(display.picture(wx, wy, ww, top - wy))
        if len(titles) != 4:
            raise Failure(f"expected 4 entries on the menu bar, found columns {titles}")

        def menu(entry, downs):
            first, last = titles[entry]
            display.click(wx + (first + last) // 2, wy + (top - wy) // 2)
            time.sleep(0.4)
            display.keys(*["Down"] * downs, "Return")

        # The colour dialog: a colour typed in, added to the custom colours, then OK.
        display.click(*centre(COLOUR_BUTTON))
        deadline = time.monotonic() + 10
        dialog = None
        while dialog is None and time.monotonic() < deadline:
            alive()
            new = set(display.windows()) - {main}
            dialog = next(iter(new), None)
            time.sleep(0.1)
        if dialog is None:
            raise Failure(f"the colour dialog did not open; showing {display.windows()}")
        time.sleep(0.5)
        dx, dy, dw, dh = display.geometry(dialog)
        display.keys("alt+h", "ctrl+a")
        display.xdotool("type", "--delay", "30", "#%02x%02x%02x" % CHOSEN)
        display.keys("Tab")

        def chosen_pixels(name):
            pic = display.picture(dx, dy, dw, dh, keep and os.path.join(keep, name))
            return sum(p == CHOSEN for row in pic for p in row)

        shown = chosen_pixels("colour-typed.ppm")
        # "&Добавить к пользовательским цветам": its access letter is typed on the Russian layout
        # itself, so xdotool finds the key without remapping one behind the game's back.
        display.layout("ru")
        display.keys("alt+Cyrillic_de")
        time.sleep(0.3)
        display.layout("us,ru")
        added = chosen_pixels("colour-added.ppm")
        if shown == 0 or added <= shown:
            raise Failure(f"the custom colour did not appear in the dialog ({shown} then {added} pixels of it)")
        display.keys("alt+h", "Return")
        display.wait_gone(dialog, 5, alive)
        if display.pixel(*at(*BACKGROUND_SPOT)) != CHOSEN:
            raise Failure(f"the window is {display.pixel(*at(*BACKGROUND_SPOT))} after OK, not {CHOSEN}")
        log("colour confirmed, with a custom colour added")

        # About, opened from " Помощь" and closed with its close box.
        menu(3, 1)
        about = display.wait_window(ABOUT_TITLE, 5, alive)
        display.close_window(about)
        display.wait_gone(about, 5, alive)
        log("About opened and closed")

        # Five strikes bring the health to 0; the next tick wins. ПИСТОЛЕТ first: its player lies
        # above the other four weapons, so a player grown past its design would cover them.
        for rect in BUTTONS[4:] + BUTTONS[:4]:
            display.click(*centre(rect))
            time.sleep(0.15)
        last_strike = time.monotonic()
        if display.pixel(*at(*GAUGE_EMPTY_SPOT)) != LIME:
            raise Failure("the gauge is not empty after five strikes")
        box = display.wait_window(BOX_TITLE, 5, alive)
        if time.monotonic() - started > 19 or time.monotonic() - last_strike > 2.5:
            raise Failure("the box came too late to be the win (the session was too slow)")
        display.keys("Return")
        display.wait_gone(box, 5, alive)
        log("won, box closed")

        menu(0, 2)  # " Новая", " Выход"
        try:
            status = game.wait(timeout=15)
        except subprocess.TimeoutExpired:
            raise Failure('the game did not end after " Выход"')
        if status != 0:
            raise Failure(f"the game (under strace) ended with status {status}")
        log("ended with status 0")
    finally:
        display.stop_all()

    # A style sheet given on the command line must not even be looked at.
    found, calls = written_files(trace, "tulvobash", args[-1] if args else None)
    left = {d: sorted(os.listdir(p)) for d, p in (("working directory", work), ("HOME", home),
                                                   ("XDG_RUNTIME_DIR", runtime), ("TMPDIR", temp)) if os.listdir(p)}
    log(f"{calls} traced calls in {len(os.listdir(trace))} threads")
    if os.path.exists(os.path.join(tmp, "gone")):
        found.append("the runtime folder that did not exist was made")
    if extra.get("cold_fonts"):
        cached = [f for f in found if in_font_cache(f, home)]
        found = [f for f in found if f not in cached]
        made = set(os.listdir("/var/cache/fontconfig")) - system_caches if system_caches is not None else set()
        for name in made:  # ours alone: named in this run's trace
            if any(name in f for f in cached):
                os.remove(os.path.join("/var/cache/fontconfig", name))
        home_left = sorted(set(left.pop("HOME", [])) - {".fonts", ".cache"})
        if home_left:
            left["HOME"] = home_left
        if not cached:
            raise Failure("fontconfig wrote no cache for the cold font folder: the README's exception is gone")
        written = sorted({m for f in cached for m in re.findall(r"[^/\"<>]+-le64\.cache-\d+", f)})
        log(f"fontconfig's cache, and nothing else: {len(cached)} calls in "
            f"{'/var/cache/fontconfig' if os.geteuid() == 0 else '~/.cache/fontconfig'} ({', '.join(written)})")
    if found or left:
        raise Failure("the game wrote files or started processes:\n  " +
                      "\n  ".join(found + [f"{d} holds {v}" for d, v in left.items()]))
    log("no file created, written, renamed or removed; no process started")


def no_display(binary, tmp):
    """Without a display: one line on standard error, status 1, and no core file even where
    core files are allowed."""
    home, work = (os.path.join(tmp, d) for d in ("home", "work"))
    for d in (home, work):
        os.makedirs(d)
    env = {"PATH": "/usr/bin:/bin", "HOME": home, "LANG": "C.UTF-8"}
    for keep in ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"):
        if keep in os.environ:
            env[keep] = os.environ[keep]

    def cores_allowed():
        hard = resource.getrlimit(resource.RLIMIT_CORE)[1]
        resource.setrlimit(resource.RLIMIT_CORE, (hard, hard))

    r = subprocess.run([binary], env=env, cwd=work, capture_output=True, timeout=60, preexec_fn=cores_allowed)
    said = r.stderr.decode(errors="replace").splitlines()
    log(f"status {r.returncode}, said {said}")
    if r.returncode != 1:
        raise Failure(f"ended with status {r.returncode}, not 1")
    if len(said) != 1 or "no display could be opened" not in said[0]:
        raise Failure(f"standard error is not the one line about the display: {said}")
    left = sorted(os.listdir(work)) + sorted(os.listdir(home))
    if left:
        raise Failure(f"files left behind: {left}")


# Limits a user may set (ulimit -n, ulimit -v) where a plain Qt program of the same windows
# still starts: (what, resource, lowest and highest limit tried, the step). The plain program's
# least limit is found by halving; the game must start one step above it every time.
LIMITS = [
    ("open files", resource.RLIMIT_NOFILE, 4, 64, 1),
    ("address space", resource.RLIMIT_AS, 32 << 20, 1 << 30, 4 << 20),
]


def sanitized(binary):
    with open(binary, "rb") as f:
        return b"__asan_init" in f.read()


class Start:
    """One start under a limit: whether the window showed, and if not, how the start ended
    and the last thing it said."""

    def __init__(self, shown, status=None, said=""):
        self.shown = shown
        self.status = status
        self.said = said

    def __bool__(self):
        return self.shown

    def __str__(self):
        if self.shown:
            return "showed its window"
        if self.status is None:
            how = "showed no window in 30 s"
        elif self.status < 0:
            how = f"was killed by {signal.Signals(-self.status).name}"
        else:
            how = f"ended with status {self.status}"
        return how + (f", saying {self.said!r}" if self.said else ", saying nothing")


def starts(display, program, env, work, limit):
    """How the program, under the limit (resource, value), started: a Start, true when it
    showed the game window."""
    def limited():
        die_with_parent()
        resource.setrlimit(limit[0], (limit[1], limit[1]))
        resource.setrlimit(resource.RLIMIT_CORE, (0, 0))

    # Standard error goes where /dev/null would: the same descriptor, none more.
    with tempfile.TemporaryFile(dir=work) as err:
        p = subprocess.Popen([program], env=env, cwd=work, stdout=subprocess.DEVNULL, stderr=err,
                             preexec_fn=limited)
        try:
            deadline = time.monotonic() + 30  # a start on a loaded machine; a death ends the wait at once
            while time.monotonic() < deadline and p.poll() is None:
                if MAIN_TITLE in display.windows().values():
                    return Start(True)
                time.sleep(0.1)
            status = p.poll()
        finally:
            p.kill()
            p.wait()
            while MAIN_TITLE in display.windows().values():
                time.sleep(0.05)
        err.seek(0)
        lines = err.read().decode(errors="replace").strip().splitlines()
        return Start(False, status, lines[-1][:200] if lines else "")


# How often the plain program may fail beside the game at the game's limit before the step
# gives up on the machine: each time, both are tried a step higher.
MACHINE_ROUNDS = 3


def compare_at(display, binary, plain, env, work, what, res, high, step):
    """The game must start every time a step above the plain program's least limit high. A
    start of the game that fails is told with the plain program's starts at the same limit,
    just after: where those fail too, the machine (a busy one runs the threads of a start
    late, or in another order, and a descriptor the X server passes then finds the limit
    reached) moved the least limit, not the game's start-up, and both are tried a step higher."""
    for _ in range(MACHINE_ROUNDS):
        limit = high + step
        games = [starts(display, binary, env, work, (res, limit)) for _ in range(4)]
        started = sum(map(bool, games))
        log(f"{what}: the plain program starts from {high}; the game started {started} of 4 times at {limit}")
        if started == 4:
            return
        failed = next(g for g in games if not g)
        plains = [starts(display, plain, env, work, (res, limit)) for _ in range(4)]
        plain_started = sum(map(bool, plains))
        said = (f"{what}: the game started {started} of 4 times at {limit}, where the plain program starts from "
                f"{high} and, just after, started {plain_started} of 4 times at {limit}")
        if plain_started == 4:
            raise Failure(f"{said}: the game's own start-up costs more; the game {failed}")
        plain_failed = next(g for g in plains if not g)
        log(f"{said}: the machine, not the game, moved the limit (the game {failed}; the plain program "
            f"{plain_failed}); both once more a step higher")
        high = limit
    raise Failure(f"{what}: the plain program failed beside the game {MACHINE_ROUNDS} times, up to {high}: the "
                  f"machine is too busy to compare them")


def under_limits(binary, plain, tmp):
    home, runtime, work = (os.path.join(tmp, d) for d in ("home", "runtime", "work"))
    for d in (home, runtime, work):
        os.makedirs(d)
    os.chmod(runtime, 0o700)
    display = Display(tmp)
    try:
        display.start(f"{SCREEN[0]}x{SCREEN[1]}x24")
        env = game_env(display, home, runtime)
        for what, res, low, high, step in LIMITS:
            if res == resource.RLIMIT_AS and sanitized(binary):
                log(f"{what}: left out, the sanitizers' shadow memory needs terabytes of it")
                continue
            if not starts(display, plain, env, work, (res, high)):
                raise Failure(f"{what}: the plain program does not start even at {high}")
            while high - low > step:  # the plain program starts at high, not at low
                middle = low + (high - low) // 2 // step * step
                if all(starts(display, plain, env, work, (res, middle)) for _ in range(2)):
                    high = middle
                else:
                    low = middle
            compare_at(display, binary, plain, env, work, what, res, high, step)
    finally:
        display.stop_all()


def stopped(signum, _frame):
    raise Failure(f"stopped by signal {signum}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("binary", nargs="?")
    parser.add_argument("--self-test", action="store_true")
    parser.add_argument("--plain", help="the game's windows as a plain Qt program: also the start under limits")
    parser.add_argument("--keep", help="a folder for the traces, the logs and the pictures")
    parser.add_argument("--run", type=int, action="append", help="play only this run (1, 2, …)")
    args = parser.parse_args()
    if args.self_test:
        return self_test()
    if not args.binary:
        parser.error("the binary is needed")
    binary = os.path.abspath(args.binary)
    signal.signal(signal.SIGTERM, stopped)
    runs = [(name, lambda tmp, keep, r=run: play(binary, tmp, keep, *r)) for name, *run in RUNS]
    runs.append(("no display", lambda tmp, keep: no_display(binary, tmp)))
    if args.plain:
        plain = os.path.abspath(args.plain)
        runs.append(("under limits", lambda tmp, keep: under_limits(binary, plain, tmp)))
    failed, played = [], 0
    for number, (name, run) in enumerate(runs, 1):
        if args.run and number not in args.run:
            continue
        tmp = tempfile.mkdtemp(prefix=f"tulvobash-nowrite-{number}-")
        keep = args.keep and os.path.join(args.keep, f"run{number}")
        if keep:
            os.makedirs(keep, exist_ok=True)
        log(f"--- {name}")
        played += 1
        try:
            run(tmp, keep)
            passed = True
        except Failure as e:
            print(f"FAIL ({name}): {e}\n(trace and logs in {tmp})", file=sys.stderr)
            failed.append(name)
            passed = False
        if keep:
            shutil.copytree(tmp, keep, dirs_exist_ok=True)
        if passed:
            shutil.rmtree(tmp, ignore_errors=True)
    if failed:
        print(f"{len(failed)} of {played} runs failed: {', '.join(failed)}", file=sys.stderr)
        return 1
    log(f"all {played} runs passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
