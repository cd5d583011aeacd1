#!/usr/bin/env python3
"""Plays the Windows zip's tulvobash.exe under Wine, on an X server of its own.

    play_windows.py tulvobash-VERSION-windows-x64.zip [--work DIR]

The zip is unpacked into DIR and the program runs from there with nothing else on Wine's
path: it must find its own DLLs, plugins, clips and translation. Wine has no bridge to the
accessibility bus, so everything is seen from outside: window titles and geometry from the X
server, and pixels of screenshots (DIR/screens/NN-name.png). Input goes in through xdotool.

It cannot read text: the countdown's digits, the boxes' messages, the menus' captions and
the Russian of Qt's own dialogs are only in the screenshots. It tells the win box from the
loss box by when each comes and what the gauge shows then.

Wine's registry files and every file the game could write to (the prefix's C: drive, the
unpacked folder, the home and working folders) are compared after a plain session and after
one that confirms a custom colour: the second may change no more than the first, where only
Wine itself writes.
"""

import argparse
import os
import re
import shutil
import signal
import subprocess
import sys
import time
import zipfile

sys.dont_write_bytecode = True  # nothing lands in the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "pylib"))
import design  # noqa: E402
import xsession  # noqa: E402
from design import APP_TITLE, FULL_HEALTH, WEAPONS  # noqa: E402
from xsession import Failure, log, wait_until  # noqa: E402

MAIN_TITLE = design.WINDOW_TITLE

# Design positions in the client area (below the menu bar): left, top, width, height.
BUTTONS = {w.caption: w.place for w in WEAPONS}
COLOUR_BUTTON = design.COLOUR_BUTTON[1]
GAUGE = design.GAUGE[1]
LABEL1 = (*design.LABEL1_POS, 60, 29)  # the label sizes itself to its text: room for two digits
HAMMER = WEAPONS[1]
HAND = WEAPONS[0]
ROUND_SECONDS = design.FIRST_ROUND_SECONDS

# Qt's colour dialog, as this Qt lays it out under Wine: offsets from its top left.
COLOUR_DIALOG = "Выбор цвета"
BLUE = (0, 0, 255)
BLUE_CELL = (25, 92)  # the first cell of the third row of basic colours
ADD_CUSTOM = (123, 341)  # "Добавить к пользовательским цветам"
CUSTOM_CELLS = (11, 278, 220, 40)
DIALOG_OK = (392, 376)
REGISTRY_FILES = ("system.reg", "user.reg", "userdef.reg")


class X:
    """The X server and the tools that read it."""

    def __init__(self, display, screens):
        self.display = display
        self.screens = screens
        self.shot_no = 0

    def run(self, *argv, check=False):
        r = subprocess.run(argv, capture_output=True, text=True, timeout=20,
                           env={**os.environ, "DISPLAY": self.display})
        if check and r.returncode != 0:
            raise Failure(f"{' '.join(argv)}: {r.stderr.strip()}")
        return r.stdout

    def windows(self, title):
        """Mapped top-level windows with exactly this title: (id, x, y, w, h, popup)."""
        found = []
        for wid in self.run("xdotool", "search", "--onlyvisible", "--name", f"^{re.escape(title)}$").split():
            info = self.run("xwininfo", "-all", "-id", wid)
            fields = dict(line.strip().split(":", 1) for line in info.splitlines() if ":" in line)
            try:
                geo = tuple(int(fields[k]) for k in ("Absolute upper-left X", "Absolute upper-left Y",
                                                      "Width", "Height"))
            except (KeyError, ValueError):
                continue  # gone while we looked
            if self.run("xdotool", "getwindowname", wid).rstrip("\n") != title:
                continue
            popup = fields.get("Override Redirect State", "").strip() == "yes"
            found.append((int(wid), *geo, popup))
        return found

    def shot(self, name):
        self.shot_no += 1
        path = os.path.join(self.screens, f"{self.shot_no:02d}-{name}.png")
        self.run("import", "-window", "root", path, check=True)
        log(f"screenshot {os.path.basename(path)}")
        return path

    def grab(self, x, y, w, h):
        """The RGB bytes of a rectangle of the screen as it is now, kept nowhere."""
        return subprocess.run(["import", "-display", self.display, "-window", "root", "-crop", f"{w}x{h}+{x}+{y}",
                               "+repage", "-depth", "8", "rgb:-"], capture_output=True, timeout=20, check=True).stdout

    def pixels(self, shot, x, y, w, h):
        """The RGB triples of a rectangle of a screenshot, row by row."""
        raw = subprocess.run(["convert", shot, "-crop", f"{w}x{h}+{x}+{y}", "+repage", "-depth", "8", "rgb:-"],
                             capture_output=True, timeout=20, check=True).stdout
        return [tuple(raw[i:i + 3]) for i in range(0, len(raw), 3)]

    def click(self, x, y):
        self.run("xdotool", "mousemove", "--sync", str(x), str(y), check=True)
        self.run("xdotool", "click", "1", check=True)

    def key(self, name):
        self.run("xdotool", "key", name, check=True)


class Game:
    """One run of the program, its main window and what is on the screen."""

    def __init__(self, session, folder, label, command=None, cwd=None):
        """Starts folder's tulvobash.exe, or command, which must last as long as the program,
        in a working folder of its own or cwd."""
        self.x = session.x
        self.label = label
        cwd = cwd or session.mkdir(f"{label}-cwd")
        command = command or ["wine", os.path.join(folder, "tulvobash.exe")]
        self.proc = session.spawn(command, f"{label}.log", session.env, cwd=cwd)
        log(f"{label}: started {' '.join(command[1:])}")
        wait_until(f'the window "{MAIN_TITLE}"', self.main_window, 60, self)
        # The countdown starts with the window, however long Wine took to bring it up.
        self.mapped = time.monotonic()
        self.last_countdown = None
        self.origin = wait_until("the window to settle, painted with its menu bar", self.client_origin, 10, self,
                                 interval=0.2)
        _, wx, wy, ww, wh, _ = self.window
        log(f"{label}: window at {wx},{wy} {ww}x{wh}, client area from {self.origin}")

    def check_alive(self):
        if self.proc.poll() is not None:
            raise Failure(f"{self.label}: the program ended (status {self.proc.returncode})")

    def main_window(self):
        found = [w for w in self.x.windows(MAIN_TITLE) if not w[5]]
        return found[0] if len(found) == 1 else None

    def client_origin(self):
        """The client area's top left, once the window has its final size (it takes it when
        the frame is known) and is painted (black until then): the menu bar is the rows above
        the first of the client area's background colour."""
        first = self.main_window()
        time.sleep(0.3)
        self.window = self.main_window()
        if not first or not self.window or first[1:5] != self.window[1:5]:
            return None
        _, wx, wy, _, wh, _ = self.window
        column = self.x.pixels(self.x.shot(f"{self.label}-start"), wx + 2, wy, 1, wh)
        background = column[-3]
        row = next((i for i, colour in enumerate(column) if colour == background), 0)
        return (wx, wy + row) if row >= 10 else None  # no menu bar is thinner

    def at(self, rect):
        """The screen centre of a design rectangle of the client area."""
        x, y, w, h = rect
        return self.origin[0] + x + w // 2, self.origin[1] + y + h // 2

    def press(self, caption):
        self.x.click(*self.at(BUTTONS[caption]))

    def gauge(self, shot):
        """The share of the gauge that is filled (its fill is black over lime), in per cent."""
        x, y, w, h = GAUGE
        row = self.x.pixels(shot, self.origin[0] + x + 1, self.origin[1] + y + 3, w - 2, 1)
        return round(100 * sum(1 for p in row if sum(p) < 96) / len(row))

    def wait_gauge(self, want, what):
        def probe():
            shot = self.x.shot(f"{self.label}-gauge")
            got = self.gauge(shot)
            return (got,) if abs(got - want) <= 1 else None

        got = wait_until(f"the gauge at {want}% {what}", probe, 5, self, interval=0.3)[0]
        log(f"{self.label}: gauge {got}% {what}")

    def countdown_moved(self):
        """Whether the countdown shows something else than when last asked."""
        x, y, w, h = LABEL1
        now = self.x.grab(self.origin[0] + x, self.origin[1] + y, w, h)
        moved = self.last_countdown is not None and now != self.last_countdown
        self.last_countdown = now
        return moved

    def check_countdown_runs(self, what):
        """The countdown changes: a tick comes each second, later on a busy machine."""
        self.x.shot(f"{self.label}-count-a")
        self.last_countdown = None
        self.countdown_moved()
        wait_until(f"the countdown to change {what}", self.countdown_moved, 10, self, interval=0.2)
        self.x.shot(f"{self.label}-count-b")
        log(f"{self.label}: the countdown runs {what}")

    def wait_box(self, timeout, what, error_icon, follow_countdown=False):
        """The one message box: a window titled as the application (the menus' popups carry
        that title too, but as override-redirect windows, which no box is), painted, with the
        error icon's red cross or, for the game's own messages, no icon. With follow_countdown,
        the wait lasts as long as the countdown keeps changing, and timeout seconds more."""
        def probe():
            boxes = [w for w in self.x.windows(APP_TITLE) if not w[5]]
            if len(boxes) > 1:
                raise Failure(f"{self.label}: {len(boxes)} boxes open at once")
            if not boxes:
                return None
            _, bx, by, bw, bh, _ = boxes[0]
            pixels = self.x.pixels(self.x.shot(f"{self.label}-box"), bx, by, bw, bh)
            if len(set(pixels)) < 3:
                return None  # not painted yet
            red = sum(1 for r, g, b in pixels if r > 180 and g < 90 and b < 90)
            return boxes[0], red

        self.last_countdown = None
        box, red = wait_until(f'a box titled "{APP_TITLE}" ({what})', probe, timeout, self, interval=0.2,
                              progress=self.countdown_moved if follow_countdown else None)
        log(f'{self.label}: box "{APP_TITLE}" {what} at {box[1]},{box[2]} {box[3]}x{box[4]}, {red} red pixels')
        if error_icon and red < 50:
            raise Failure(f"{self.label}: the box {what} has no error icon")
        if not error_icon and red:
            raise Failure(f"{self.label}: the box {what} has an icon or red in it")
        return box

    def close_box(self, box, what):
        _, bx, by, bw, bh, _ = box
        self.x.run("xdotool", "mousemove", "--sync", str(bx + bw // 2), str(by + bh // 4), check=True)
        self.x.key("Return")
        wait_until(f"the box ({what}) to close", lambda: not [w for w in self.x.windows(APP_TITLE) if not w[5]],
                   5, self)

    def menu(self, title_x, item, items):
        """Opens the menu whose title stands title_x pixels into the menu bar and clicks its
        item-th of items entries."""
        _, wx, wy, _, _, _ = self.window
        self.x.click(wx + title_x, (wy + self.origin[1]) // 2)

        def popup():
            found = [w for w in self.x.windows(APP_TITLE) if w[5] and w[3] > 1]
            return found[0] if found else None

        _, px, py, pw, ph = wait_until("the menu to open", popup, 5, self)[:5]
        self.x.shot(f"{self.label}-menu")
        self.x.click(px + pw // 2, py + (2 * item - 1) * ph // (2 * items))

    def quit(self):
        """ Выход, the second of the two entries of the first menu, " Файл"."""
        self.menu(20, 2, 2)
        xsession.wait_ended(self.proc, 20, self.label, '" Выход"')


class Session(xsession.Session):
    """The X server, a Wine prefix of its own and the unpacked zip."""

    def __init__(self, zip_path, work):
        shutil.rmtree(work, ignore_errors=True)
        super().__init__(work)
        self.work = work
        os.makedirs(os.path.join(work, "screens"))
        with zipfile.ZipFile(zip_path) as z:
            z.extractall(os.path.join(work, "unpacked"))
        (name,) = os.listdir(os.path.join(work, "unpacked"))
        self.folder = os.path.join(work, "unpacked", name)
        self.prefix = os.path.join(work, "prefix")
        # Nothing of the build's on Wine's path: the folder must hold all the program needs.
        self.env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": self.mkdir("home"),
            "LANG": "C.UTF-8",
            "WINEPREFIX": self.prefix,
            "WINEDEBUG": "-all",
            "WINEDLLOVERRIDES": "mscoree,mshtml=",  # no offer to install .NET or a browser
        }

    def start(self):
        super().start()
        self.env["DISPLAY"] = self.display
        self.env["DBUS_SESSION_BUS_ADDRESS"] = wine_bus(self)
        self.x = X(self.display, os.path.join(self.work, "screens"))
        log("making the Wine prefix")
        subprocess.run(["wineboot", "-i"], env=self.env, check=True, timeout=300,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.settle()

    def settle(self):
        """Waits until every process of the prefix has ended and Wine has saved its registry."""
        subprocess.run(["wineserver", "-w"], env=self.env, timeout=120)

    def end_games(self):
        subprocess.run(["wineserver", "-k"], env=self.env, timeout=60,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.settle()

    def game(self, label, folder=None):
        return Game(self, folder or self.folder, label)

    def registry(self):
        return registry(self.prefix)

    def files(self):
        """Every file and folder a program here could write to: the prefix's C: drive, the
        unpacked zip, the home folder and the games' working folders, with sizes and times."""
        found = {}
        tops = [os.path.join(self.prefix, "drive_c"), os.path.join(self.work, "unpacked"), self.env["HOME"]]
        tops += [os.path.join(self.work, d) for d in os.listdir(self.work) if d.endswith("-cwd")]
        for top in tops:
            for folder, dirs, names in os.walk(top):
                for name in dirs + names:
                    path = os.path.join(folder, name)
                    st = os.lstat(path)
                    found[f"file:{os.path.relpath(path, self.work)}"] = (st.st_size, st.st_mtime_ns)
        return found

    def state(self):
        return {**self.registry(), **self.files()}


def wine_bus(session):
    """The session bus the Wine processes get: the session's own, which ends with it, as on a
    desktop. With none named, Wine's HID bus driver (winebus.sys in winedevice.exe) starts SDL,
    whose libdbus, given an X display, autolaunches a bus through dbus-launch where dbus-x11 is
    installed: a daemon that outlives the test, and its address file in the prefix's home
    (~/.dbus/session-bus/MACHINE-DISPLAY), which is Wine's and not the game's."""
    return session.bus


def registry(prefix):
    """Every key of a prefix's registry files with its values, without the times at which
    Wine last wrote each key."""
    keys = {}
    for name in REGISTRY_FILES:
        key = None
        with open(os.path.join(prefix, name), encoding="utf-8", errors="replace") as f:
            for line in f:
                line = line.rstrip("\n")
                if line.startswith("["):
                    key = f"{name}:{line[:line.rindex(']') + 1]}"
                    keys[key] = set()
                elif key and line and not line.startswith("#time="):
                    keys[key].add(line)
    return keys


def changed(before, after):
    return {k for k in before.keys() | after.keys() if before.get(k) != after.get(k)}


def plain_session(s):
    """Title, countdown and " Выход", touching nothing else: what Wine writes on any start."""
    game = s.game("plain")
    game.check_countdown_runs("after the start")
    game.quit()


def colour_session(s):
    """Picks a basic colour, adds it to the custom colours and confirms: the window takes it."""
    game = s.game("colour")
    background = (game.origin[0] + 4, game.origin[1] + 370)  # below the gauge, left of the colour button
    game.x.click(*game.at(COLOUR_BUTTON))
    # Qt's own title for the dialog, in Russian only when the zip's translation was loaded.
    dialog = wait_until(f'the colour dialog "{COLOUR_DIALOG}"',
                        lambda: next((w for w in s.x.windows(COLOUR_DIALOG) if not w[5]), None), 10, game)
    _, dx, dy, _, _, _ = dialog
    s.x.shot("colour-dialog")
    for offset in (BLUE_CELL, ADD_CUSTOM):
        s.x.click(dx + offset[0], dy + offset[1])
    x, y, w, h = CUSTOM_CELLS
    if BLUE not in s.x.pixels(s.x.shot("colour-added"), dx + x, dy + y, w, h):
        raise Failure("the chosen colour did not show among the custom colours")
    s.x.click(dx + DIALOG_OK[0], dy + DIALOG_OK[1])
    wait_until("the colour dialog to close", lambda: not s.x.windows(COLOUR_DIALOG), 5, game)

    def painted():
        return s.x.pixels(s.x.shot("colour-after"), *background, 1, 1)[0] == BLUE

    wait_until("the window to take the chosen colour", painted, 5, game, interval=0.3)
    log("colour: the window took the colour; a custom colour was added")
    game.quit()


def win_session(s):
    game = s.game("win")
    game.wait_gauge(FULL_HEALTH, "at the start")
    for weapon, health in design.strikes_to_win():
        game.press(weapon.caption)
        game.wait_gauge(health, f"after {weapon.caption}")
    box = game.wait_box(3, "after the gauge reached 0", error_icon=False)
    waited = time.monotonic() - game.mapped
    if waited >= ROUND_SECONDS - 1:
        raise Failure(f"the box came {waited:.0f} s into a {ROUND_SECONDS} s round: that is the loss, not the win")
    s.x.shot("win-box")
    game.close_box(box, "the win")
    game.quit()


def missing_clip_session(s):
    """The hammer's clip is gone: its strike gives the error box, takes no health, and the game
    goes on to the loss box when the time is up."""
    folder = os.path.join(s.work, "missing-clip", os.path.basename(s.folder))
    shutil.copytree(s.folder, folder)
    os.remove(os.path.join(folder, "avi", "molot.avi"))
    game = s.game("missing", folder)
    game.press(HAMMER.caption)
    box = game.wait_box(5, "for the missing clip", error_icon=True)
    s.x.shot("missing-error-box")
    game.close_box(box, "the error")
    game.wait_gauge(FULL_HEALTH, "after the strike whose clip is missing")
    game.check_countdown_runs("after the error box")
    game.press(HAND.caption)
    game.wait_gauge(design.health_after([HAND])[0], f"after {HAND.caption}")
    # However slowly the ticks come, the box comes with the last of them.
    box = game.wait_box(10, "when the time ran out", error_icon=False, follow_countdown=True)
    s.x.shot("missing-loss-box")
    waited = time.monotonic() - game.mapped
    if waited < ROUND_SECONDS - 2:
        raise Failure(f"the box came {waited:.0f} s into a {ROUND_SECONDS} s round, before the time was up")
    game.wait_gauge(85, "with the loss box open")
    game.close_box(box, "the loss")
    game.quit()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("zip")
    parser.add_argument("--work", default="build/windows/play")
    args = parser.parse_args()
    s = Session(os.path.abspath(args.zip), os.path.abspath(args.work))

    def bail(signum, _frame):
        raise SystemExit(f"play_windows: signal {signum}")

    signal.signal(signal.SIGTERM, bail)
    passed, failed = 0, 0
    try:
        s.start()
        before = s.state()
        wine_writes = set()
        for name, step in [("plain", plain_session), ("colour", colour_session), ("win", win_session),
                           ("missing clip", missing_clip_session)]:
            try:
                step(s)
                s.settle()
                after = s.state()
                if name == "plain":
                    wine_writes = changed(before, after)
                    log(f"a plain start changed {len(wine_writes)} registry keys and files: {sorted(wine_writes)}")
                elif name == "colour":
                    extra = changed(before, after) - wine_writes
                    extra = sorted(extra | {k for k in after if "qtproject" in k.lower()})
                    if extra:
                        raise Failure(f"the colour session wrote to the registry or the disk: {extra}")
                    log("the colour session changed the registry and the files no more than a plain start")
                before = after
                print(f"PASS: {name}", flush=True)
                passed += 1
            except Failure as e:
                print(f"FAIL: {name}: {e}", flush=True)
                failed += 1
                s.end_games()
                before = s.state()
    finally:
        s.end_games()
        s.stop_all()
    print(f"play_windows: {passed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
