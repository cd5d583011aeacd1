#!/usr/bin/env python3
"""Plays the real tulvobash binary as a player would, on an X server of its own.

    play_tulvobash.py BINARY --clips LIST [--screens DIR] [--timeout SECONDS]

LIST is the build's list of the clips (clips.txt): a line a player, in the weapons' order, with
the files of that player's clip.

Input goes in through xdotool (pointer clicks, as a player); what the game shows is read back
through the accessibility bus (AT-SPI) and the X server (window titles and geometry). Every
step leaves a screenshot DIR/NN-name.png. The game is started from an empty working directory
far from the binary, so it must find its clips through its own location, and that directory
must still be empty afterwards: the game writes no file.

Every process started here is ended on the way out, whatever happened.
"""

import argparse
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # nothing lands in the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "pylib"))
import xsession  # noqa: E402
from xsession import Failure, game_env, log  # noqa: E402

SYSTEM_PYTHON = "/usr/bin/python3"

WINDOW_TITLE = "Tulvobash II"
APP_TITLE = "tulvobash"  # the program file's name, lower-cased after the first letter
WINDOW_GEOMETRY = (262, 147, 446, 427)  # outer: with no window manager there is no frame

# Design positions in the client area (below the menu bar): name on screen, left, top, and
# width x height where the design fixes them (labels size themselves to their text).
CONTROLS = [
    ("push button", "РУКА", 328, 56, 89, 33),
    ("push button", "МОЛОТ", 328, 96, 89, 33),
    ("push button", "ПРЕСС", 328, 136, 89, 33),
    ("push button", "ШОКЕР", 328, 176, 89, 33),
    ("push button", "ПИСТОЛЕТ", 328, 216, 89, 33),
    ("push button", "Выбор цвета", 328, 352, 105, 25),
    ("progress bar", None, 16, 320, 273, 25),
]
LABEL1_POS = (136, 288)
ABOUT_TITLE = "О программе"
ABOUT_GEOMETRY = (405, 265, 235, 260)

WON = "Вы победили!!!"
LOST = "Вы проиграли!!!"
CLIP_ERROR = "Cannot open AVI."


def wait_until(what, probe, timeout, app=None, interval=0.1):
    """Polls probe() until it returns something true; fails after timeout seconds."""
    deadline = time.monotonic() + timeout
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
        except Exception as e:  # the bus answers with errors while a window comes or goes
            last_error = e
        if time.monotonic() > deadline:
            extra = f" (last error: {last_error})" if last_error else ""
            raise Failure(f"timed out after {timeout}s waiting for {what}{extra}")
        time.sleep(interval)


class Session(xsession.Session):
    """The X server, the session bus with its accessibility registry, and every game started."""

    def __init__(self, screens):
        super().__init__(tempfile.mkdtemp(prefix="tulvobash-e2e-"))
        self.screens = screens
        self.shot_no = 0
        self.game = None
        self.clips = []  # the files of each player's clip, from the build

    def start(self):
        super().start()
        # The accessibility client library reads these when it first connects.
        os.environ["DISPLAY"] = self.display
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = self.bus
        global pyatspi
        import pyatspi  # noqa: F401  (after the bus exists)

        self.desktop = pyatspi.Registry.getDesktop(0)
        self.desktop.childCount  # starts the registry before the first game asks for it

    def screenshot(self, name):
        self.shot_no += 1
        path = os.path.join(self.screens, f"{self.shot_no:02d}-{name}.png")
        subprocess.run(["import", "-display", self.display, "-window", "root", path], check=True, timeout=20,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        log(f"screenshot {os.path.basename(path)}")
        return path

    def window_shot(self, window_id, name):
        path = os.path.join(self.screens, name)
        subprocess.run(["import", "-display", self.display, "-window", str(window_id), path], check=True,
                       timeout=20, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        log(f"window picture {name}")

    def geometry(self, window_id):
        """Position and size of an X window, as the X server has it."""
        info = subprocess.run(["xwininfo", "-display", self.display, "-id", str(window_id)], capture_output=True,
                              text=True, timeout=10).stdout
        fields = dict(line.strip().split(":", 1) for line in info.splitlines() if ":" in line)
        return tuple(int(fields[k]) for k in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"))

    def launch(self, binary, label):
        work = self.mkdir(f"{label}/work")
        home = self.mkdir(f"{label}/home")
        runtime = self.mkdir(f"{label}/runtime")
        os.chmod(runtime, 0o700)
        env = game_env(self, home, runtime, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        proc = self.spawn([binary], f"{label}.log", env, cwd=work)
        log(f"started {binary} (pid {proc.pid}) in {work}")
        self.game = Game(self, proc, label, work)
        return self.game


class Game:
    """One running tulvobash: its process, its windows on the bus and on the X server."""

    def __init__(self, session, proc, label, work):
        self.s = session
        self.proc = proc
        self.label = label
        self.work = work
        self.app = None
        self.frame = None
        self.window_id = None

    def output(self):
        return self.s.log_text(f"{self.label}.log")

    def check_alive(self):
        if self.proc.poll() is not None:
            raise Failure(f"the game ended unexpectedly with status {self.proc.returncode}\n{self.output()}")

    # --- reading what the game shows ---

    def find_app(self):
        for i in range(self.s.desktop.childCount):
            a = self.s.desktop.getChildAtIndex(i)
            if a is not None and a.get_process_id() == self.proc.pid:
                return a
        return None

    def toplevels(self):
        return [self.app.getChildAtIndex(i) for i in range(self.app.childCount)]

    def wait_started(self):
        self.app = wait_until("the game on the accessibility bus", self.find_app, 20, self)
        self.frame = wait_until(
            f'a window "{WINDOW_TITLE}"',
            lambda: next((w for w in self.toplevels() if w.getRoleName() == "frame" and w.name == WINDOW_TITLE), None),
            20, self)
        ids = wait_until(f'the X window "{WINDOW_TITLE}"', lambda: self.x_windows(WINDOW_TITLE), 20, self)
        if len(ids) != 1:
            raise Failure(f"expected one visible main window, found {ids}")
        self.window_id = int(ids[0])

    def walk(self, root=None):
        stack = [root or self.frame]
        while stack:
            node = stack.pop()
            yield node
            stack.extend(node.getChildAtIndex(i) for i in range(node.childCount - 1, -1, -1))

    def find(self, role, name=None, root=None, showing=True):
        for node in self.walk(root):
            if node is None or node.getRoleName() != role:
                continue
            if name is not None and node.name != name:
                continue
            if showing and not node.getState().contains(pyatspi.STATE_SHOWING):
                continue
            return node
        return None

    def need(self, role, name=None, root=None):
        node = wait_until(f'{role} "{name}"', lambda: self.find(role, name, root), 5, self)
        return node

    def countdown(self):
        """Label1's text: the one label of the main window that stands where the design puts it."""
        ox, oy = self.client_origin()
        for node in self.walk():
            if node.getRoleName() == "label":
                x, y, _, _ = extents(node)
                if (x - ox, y - oy) == LABEL1_POS:
                    return node.name
        raise Failure(f"no label at {LABEL1_POS} in the client area")

    def gauge(self):
        bar = self.find("progress bar")
        if bar is None:
            raise Failure("no progress bar (the health gauge) on the accessibility bus")
        return round(bar.queryValue().currentValue)

    def client_origin(self):
        x, _, _, _ = extents(self.frame)
        bar = self.find("menu bar")
        if bar is None:
            raise Failure("no menu bar")
        _, by, _, bh = extents(bar)
        return x, by + bh

    def dialogs(self):
        return [w for w in self.toplevels()
                if w.getRoleName() in ("alert", "dialog") and w.getState().contains(pyatspi.STATE_SHOWING)]

    def x_windows(self, title):
        """The game's mapped X windows with exactly this title (xdotool's own match ignores case)."""
        ids = self.s.xdotool("search", "--onlyvisible", "--pid", str(self.proc.pid), "--name", ".").split()
        return [i for i in ids if self.s.xdotool("getwindowname", i).rstrip("\n") == title]

    def wait_box(self, text, icon, centred=False):
        """Waits for the one message box with this text; checks its title, whether it has an icon
        and, when asked, that it stands in the middle of the screen."""
        def probe():
            for d in self.dialogs():
                if any(n.getRoleName() == "label" and n.name == text for n in self.walk(d)):
                    return d
            return None

        box = wait_until(f'a message box "{text}"', probe, 5, self)
        if box.name != APP_TITLE:
            raise Failure(f'message box "{text}" is titled "{box.name}", expected "{APP_TITLE}"')
        box_windows = self.x_windows(APP_TITLE)
        if len(box_windows) != 1:
            raise Failure(f'expected one X window titled "{APP_TITLE}" for the box "{text}", found {box_windows}')
        if centred:
            x, y, w, h = self.s.geometry(box_windows[0])
            sw, sh = (int(v) for v in self.s.xdotool("getdisplaygeometry").split())
            # With no window manager Qt still leaves room for the frame it expects one to add
            # (10 px beside, 40 px above), so the box itself sits that much up and left of centre.
            want = (sw // 2 - w // 2 - 10, sh // 2 - h // 2 - 40)
            if abs(x - want[0]) > 1 or abs(y - want[1]) > 1:
                raise Failure(f'the box "{text}" stands at {x},{y} ({w}x{h}); centred on the {sw}x{sh} screen '
                              f"it would stand at {want[0]},{want[1]}")
        # A box's icon is a picture beside its text; a box without one keeps an empty hidden label.
        icons = [n for n in self.walk(box) if n.getState().contains(pyatspi.STATE_SHOWING)
                 and (n.getRoleName() == "image" or (n.getRoleName() == "label" and not n.name))]
        if bool(icons) != icon:
            raise Failure(f'message box "{text}": expected {"an" if icon else "no"} icon')
        others = [d for d in self.dialogs() if d is not box]
        if others:
            raise Failure(f'a second box is open beside "{text}": {[o.name for o in others]}')
        return box

    def close_box(self, box):
        ok = self.need("push button", "OK", box)
        click_centre(self.s, ok)
        wait_until("the message box to close", lambda: not self.dialogs(), 5, self)

    # --- acting as the player ---

    def press(self, caption):
        click_centre(self.s, self.need("push button", caption))

    def menu(self, entry, item):
        click_centre(self.s, self.need("menu item", entry))
        target = wait_until(f'menu item "{item}" to show', lambda: self.visible_menu_item(item), 5, self)
        click_centre(self.s, target)

    def visible_menu_item(self, item):
        for node in self.walk():
            if node.getRoleName() == "menu item" and node.name == item:
                _, _, w, h = extents(node)
                if w > 0 and h > 0 and node.getState().contains(pyatspi.STATE_SHOWING):
                    x, y, _, _ = extents(node)
                    if (x, y) != (0, 0):
                        return node
        return None

    def close_with_close_box(self):
        self.s.close_window(self.window_id)

    def wait_exit(self, how):
        try:
            rc = self.proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            raise Failure(f"the game did not end within 10 s after {how}")
        if rc != 0:
            raise Failure(f"the game ended with status {rc} after {how}\n{self.output()}")
        log(f"the game ended with status 0 after {how}")

    def dump(self):
        """What the bus shows of the game, for a failure report."""
        lines = []
        for top in self.toplevels():
            stack = [(top, 0)]
            while stack:
                node, depth = stack.pop()
                state = "" if node.getState().contains(pyatspi.STATE_SHOWING) else " (hidden)"
                lines.append(f"{'  ' * depth}{node.getRoleName()} {node.name!r} {extents(node)}{state}")
                stack.extend((node.getChildAtIndex(i), depth + 1) for i in range(node.childCount - 1, -1, -1))
        return "\n".join(lines)

    def check_wrote_nothing(self):
        left = os.listdir(self.work)
        if left:
            raise Failure(f"the game left files in its working directory: {left}")
        home = os.path.join(os.path.dirname(self.work), "home")
        written = []
        for folder, _, files in os.walk(home):
            if os.path.relpath(folder, home).startswith(os.path.join(".cache", "fontconfig")):
                continue  # the font library's own cache, not the game's
            written += [os.path.relpath(os.path.join(folder, f), home) for f in files]
        if written:
            raise Failure(f"the game wrote into its home folder: {written}")


def extents(node):
    e = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return e.x, e.y, e.width, e.height


def click_centre(session, node):
    x, y, w, h = extents(node)
    if w <= 0 or h <= 0:
        raise Failure(f'"{node.name}" has no area to click')
    session.click(x + w // 2, y + h // 2)


def expect(what, got, want):
    if got != want:
        raise Failure(f"{what}: got {got!r}, expected {want!r}")


def wait_value(game, what, read, want, timeout=5):
    """Waits until read() gives want; the message names the last value seen."""
    seen = []

    def probe():
        v = read()
        seen[:] = [v]
        return v == want

    try:
        wait_until(f"{what} to become {want!r}", probe, timeout, game)
    except Failure as e:
        raise Failure(f"{e}; last seen {seen[0] if seen else None!r}")


# ------------------------------------------------------------------------------------------
# What a player does


def first_look(s, game):
    """The window as it comes up: title, designed outer geometry, controls where designed."""
    expect("main window title (X)", game.s.xdotool("getwindowname", str(game.window_id)).strip(), WINDOW_TITLE)
    expect("main window position and outer size", s.geometry(game.window_id), WINDOW_GEOMETRY)

    ox, oy = game.client_origin()
    for role, name, x, y, w, h in CONTROLS:
        node = game.need(role, name)
        expect(f"{role} {name or ''} at", extents(node), (ox + x, oy + y, w, h))
    first = game.countdown()
    if first not in ("20", "19"):
        raise Failure(f'the countdown starts at {first!r}, expected "20" (or "19" after the first tick)')
    log(f"countdown first read as {first}")
    expect("gauge at start", game.gauge(), 100)


def play_to_win(s, binary):
    game = s.launch(binary, "win")
    game.wait_started()
    first_look(s, game)
    s.screenshot("start")

    # Four strikes take 90; the fifth (25, clamped) brings the gauge to 0.
    strikes = [("РУКА", "hand", 85), ("МОЛОТ", "hammer", 65), ("ПРЕСС", "press", 40), ("ШОКЕР", "shocker", 10),
               ("ПИСТОЛЕТ", "pistol", 0)]
    for caption, weapon, after in strikes:
        game.press(caption)
        wait_value(game, f"the gauge after {caption}", game.gauge, after)
        if after and game.dialogs():
            raise Failure(f"a box opened after {caption} with health {after} left")
        if weapon == "press":
            s.window_shot(game.window_id, "window.png")  # the README's picture: the press closing in
        s.screenshot(f"strike-{weapon}")
        log(f"{caption}: gauge {after}")

    box = game.wait_box(WON, icon=False, centred=True)
    at_win = game.countdown()
    if int(at_win) <= 0:
        raise Failure(f"the win came with the countdown at {at_win}")
    s.screenshot("won")
    # The box runs its own event loop; the ticks arriving meanwhile must change nothing.
    time.sleep(2.2)
    expect("countdown while the win box is open", game.countdown(), at_win)
    game.wait_box(WON, icon=False)
    game.close_box(box)
    s.screenshot("won-closed")
    expect("gauge after the win", game.gauge(), 0)

    game.close_with_close_box()
    game.wait_exit("the close box")
    game.check_wrote_nothing()


def pause_and_continue(s, binary):
    game = s.launch(binary, "pause")
    game.wait_started()

    # The About window, built hidden at start, opens modally; the countdown runs on behind it.
    game.menu(" Помощь", " О программе")
    about = wait_until("the About window", lambda: game.x_windows(ABOUT_TITLE), 5, game)
    expect("About windows", len(about), 1)
    expect("About window position and outer size", s.geometry(about[0]), ABOUT_GEOMETRY)
    window = wait_until("the About window on the bus", lambda: next(
        (w for w in game.toplevels() if w.getRoleName() == "dialog" and w.name == ABOUT_TITLE), None), 5, game)
    game.need("image", root=window)  # the picture
    before = game.countdown()
    wait_until("the countdown to run behind the About window", lambda: game.countdown() != before, 3, game)
    s.screenshot("about")
    s.close_window(int(about[0]))
    wait_until("the About window to close", lambda: not game.x_windows(ABOUT_TITLE), 5, game)

    game.menu("Настройка", " Пауза")
    wait_until("the weapons to grey out", lambda: not game.find("push button", "РУКА").getState().contains(
        pyatspi.STATE_ENABLED), 5, game)
    frozen = game.countdown()
    log(f"paused at {frozen}")
    s.screenshot("paused")
    game.press("РУКА")  # greyed: the click must do nothing
    time.sleep(2.5)
    expect("countdown while paused", game.countdown(), frozen)
    expect("gauge after clicking a greyed weapon", game.gauge(), 100)

    game.menu("Настройка", " Продолжить")
    wait_value(game, "the countdown after continue", game.countdown, str(int(frozen) - 1), timeout=4)
    wait_until("the weapons to come back", lambda: game.find("push button", "РУКА").getState().contains(
        pyatspi.STATE_ENABLED), 5, game)
    s.screenshot("continued")

    game.menu(" Файл", " Выход")
    game.wait_exit('" Выход"')
    game.check_wrote_nothing()


def wait_for_loss(s, binary):
    game = s.launch(binary, "loss")
    game.wait_started()
    seen = []

    # Left alone, it counts down one by one to 0 and only then says the game is lost.
    def probe():
        box_open = bool(game.dialogs())
        v = game.countdown()  # read after the box: the tick writes the label before it opens one
        if not seen or seen[-1][0] != v:
            seen.append((v, time.monotonic()))
            if v == "10":
                s.screenshot("counting")
        return box_open

    wait_until("the loss", probe, 40, game, interval=0.1)
    numbers = [int(v) for v, _ in seen]
    log(f"countdown seen: {' '.join(v for v, _ in seen)}; {seen[-1][1] - seen[0][1]:.1f}s from "
        f"{seen[0][0]} to the box")
    if numbers[0] not in (20, 19) or numbers[-1] != 0 or any(a - b != 1 for a, b in zip(numbers, numbers[1:])):
        raise Failure(f"the countdown went {' '.join(map(str, numbers))} before the box")
    box = game.wait_box(LOST, icon=False, centred=True)
    expect("countdown with the loss box open", game.countdown(), "0")
    s.screenshot("lost")
    game.close_box(box)

    game.menu(" Файл", " Выход")
    game.wait_exit('" Выход"')
    game.check_wrote_nothing()


def read_clip_list(path):
    """The files of each player's clip, in the weapons' order, as the build lists them."""
    with open(path) as f:
        players = [line.split() for line in f if line.strip()]
    if len(players) != 5:
        raise Failure(f"{path} lists {len(players)} clips, not one for each of the five weapons")
    return players


def find_clip_folder(binary, clips):
    # beside the program, the plain install's data folder, the Debian package's
    here = os.path.dirname(os.path.abspath(binary))
    files = [name for player in clips for name in player]
    folders = ("avi", "../share/tulvobash/avi", "../share/games/tulvobash/avi")
    for folder in (os.path.normpath(os.path.join(here, f)) for f in folders):
        if all(os.path.isfile(os.path.join(folder, c)) for c in files):
            return folder
    raise Failure(f"the clips {files} are in none of {', '.join(folders)} from {binary}")


def missing_clip(s, binary):
    # A copy of the game whose pistol clip (the fifth weapon's) is gone: nothing else may notice.
    copy_bin = s.mkdir("nogun/bin")
    shutil.copy2(binary, copy_bin)
    avi = os.path.join(copy_bin, "avi")
    shutil.copytree(find_clip_folder(binary, s.clips), avi)
    for name in s.clips[4]:
        os.remove(os.path.join(avi, name))
    game = s.launch(os.path.join(copy_bin, os.path.basename(binary)), "nogun")
    game.wait_started()

    game.press("ПИСТОЛЕТ")
    box = game.wait_box(CLIP_ERROR, icon=True)
    expect("gauge after the failed strike", game.gauge(), 100)
    s.screenshot("no-clip-error")
    game.close_box(box)

    game.press("РУКА")
    wait_value(game, "the gauge after a strike that follows the error", game.gauge, 85)
    s.screenshot("no-clip-goes-on")

    game.close_with_close_box()
    game.wait_exit("the close box")
    game.check_wrote_nothing()


SCENARIOS = [play_to_win, pause_and_continue, wait_for_loss, missing_clip]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("binary")
    parser.add_argument("--clips", required=True, help="the build's clips.txt")
    parser.add_argument("--screens", default="e2e-screens")
    parser.add_argument("--timeout", type=int, default=180, help="the whole run's bound, seconds")
    parser.add_argument("--only", help="run just this scenario")
    args = parser.parse_args()

    if args.only and args.only not in [f.__name__ for f in SCENARIOS]:
        print(f"no scenario {args.only}; there are {', '.join(f.__name__ for f in SCENARIOS)}", file=sys.stderr)
        return 2
    binary = os.path.abspath(args.binary)
    if not (os.path.isfile(binary) and os.access(binary, os.X_OK)):
        print(f"not an executable: {binary}", file=sys.stderr)
        return 2
    os.makedirs(args.screens, exist_ok=True)
    for old in os.listdir(args.screens):
        if old.endswith(".png"):
            os.remove(os.path.join(args.screens, old))

    def bail(signum, _frame):
        raise Failure(f"stopped by signal {signum}" if signum != signal.SIGALRM else
                      f"the whole run took longer than {args.timeout}s")

    signal.signal(signal.SIGALRM, bail)
    signal.signal(signal.SIGTERM, bail)
    signal.signal(signal.SIGINT, bail)
    signal.alarm(args.timeout)

    s = Session(os.path.abspath(args.screens))
    failed = None
    try:
        s.clips = read_clip_list(args.clips)
        s.start()
        for scenario in SCENARIOS:
            if args.only and scenario.__name__ != args.only:
                continue
            log(f"== {scenario.__name__}")
            scenario(s, binary)
    except Failure as e:
        failed = e
        try:
            s.screenshot("failure")
            if s.game is not None and s.game.app is not None and s.game.proc.poll() is None:
                print(f"what the game shows:\n{s.game.dump()}", file=sys.stderr)
        except Exception:
            pass
    finally:
        signal.alarm(0)
        s.stop_all()
        if failed is None:
            shutil.rmtree(s.tmp, ignore_errors=True)
    if failed:
        print(f"FAIL: {failed}\n(logs kept in {s.tmp})", file=sys.stderr)
        return 1
    log(f"all passed; screenshots in {s.screens}")
    return 0


if __name__ == "__main__":
    import importlib.util

    # pyatspi connects when first imported, so it is only looked for here, not loaded.
    if not all(importlib.util.find_spec(m) for m in ("gi", "pyatspi")):
        # A private Python (pyenv, venv) lacks the system's GObject bindings.
        if os.path.realpath(sys.executable) != os.path.realpath(SYSTEM_PYTHON) and os.path.exists(SYSTEM_PYTHON):
            os.execv(SYSTEM_PYTHON, [SYSTEM_PYTHON, *sys.argv])
        print("needs python3-pyatspi (and at-spi2-core)", file=sys.stderr)
        sys.exit(2)
    sys.exit(main())
