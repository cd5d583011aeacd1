#!/usr/bin/env python3
"""Plays the real tulvobash binary as a player would, on a desktop of its own.

    play_tulvobash.py BINARY --clips LIST [--desktop KIND] [--entry DESKTOP_FILE]
                      [--screens DIR] [--timeout SECONDS] [--only SCENARIO[,SCENARIO...]]

LIST is the build's list of the clips (clips.txt): a line a player, in the weapons' order, with
the files of that player's clip. KIND is the desktop the game runs on: "bare" (an X server and
no window manager), "openbox", "xfwm4", "fluxbox" or "icewm" (an X server with that window manager), or
"wayland" (a headless weston, no X server, the game left to choose Qt's platform itself).
DESKTOP_FILE is the desktop entry the game must name itself after.

On X11, input goes in through xdotool (pointer clicks and keys, as a player) and window titles,
frames and geometry are read from the X server, frames as the window manager reports them
(_NET_FRAME_EXTENTS). On Wayland no client can send input to another, so the controls are
worked through their accessibility actions; the compositor places the windows, so no position
is checked there; the window's outer size and app id are read from the game's own protocol log
(WAYLAND_DEBUG); a window cannot be closed from outside, so the About window's close is left
to X11. Everywhere, what the game shows is read back through the accessibility bus (AT-SPI),
and every step leaves a screenshot DIR/NN-name.png. The game is started from an empty working
directory far from the binary, so it must find its clips through its own location, and that
directory must still be empty afterwards: the game writes no file.

Every process started here is ended on the way out, whatever happened.
"""

import argparse
import configparser
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # nothing lands in the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "pylib"))
import design  # noqa: E402
import xsession  # noqa: E402
from design import (ABOUT_GEOMETRY, ABOUT_PICTURE, ABOUT_TITLE, APP_TITLE, CLIP_ERROR, COLOUR_BUTTON,  # noqa: E402
                    CONTROLS_BOTTOM, COUNTDOWN, FIRST_ROUND_SECONDS, FULL_HEALTH, LABEL1_POS, LOST, WEAPONS,
                    WINDOW_GEOMETRY, WINDOW_TITLE, WON, health_after, strikes_to_win)
from xsession import Failure, game_env, log, wait_until  # noqa: E402

SYSTEM_PYTHON = "/usr/bin/python3"

# The controls with a place of their own, as the accessibility bus has them: role, accessible
# name, and the design's left, top, width and height in the client area. Roles are AT-SPI's
# constants (pyatspi.ROLE_...): their names differ between releases.
GAUGE = design.GAUGE[0]
CONTROLS = ([("PUSH_BUTTON", w.caption, *w.place) for w in WEAPONS] + [("PUSH_BUTTON", COLOUR_BUTTON[0], *COLOUR_BUTTON[1])]
            + [("PROGRESS_BAR", GAUGE, *design.GAUGE[1])])
# The players, in the weapons' order, each named for the strike it shows.
PLAYERS = [w.player for w in WEAPONS]
HAND = WEAPONS[0]  # the first weapon, the one a scenario strikes with when any will do
DESKTOPS = ["bare", "openbox", "icewm", "xfwm4", "fluxbox", "wayland"]


def role(name):
    return getattr(pyatspi, "ROLE_" + name)



class Session(xsession.Session):
    """The X server, the session bus with its accessibility registry, and every game started."""

    def __init__(self, screens, kind="bare", entry=None, scale=1.0):
        super().__init__(tempfile.mkdtemp(prefix="tulvobash-e2e-"))
        self.scale = scale  # Qt's QT_SCALE_FACTOR for the game; the screen is as many times larger
        self.screens = screens
        self.kind = kind
        self.entry = entry  # the desktop entry the game names itself after, when given
        self.shot_no = 0
        self.game = None
        self.clips = []  # the files of each player's clip, from the build

    def start(self):
        if self.kind == "wayland":
            self.start_wayland()
        else:
            # The screen grows with the scale, so the designed windows still fit it unmoved.
            width, height, depth = (int(v) for v in xsession.SCREEN.split("x"))
            super().start(screen=f"{qround(width * self.scale)}x{qround(height * self.scale)}x{depth}",
                          wm=None if self.kind == "bare" else self.kind)
            os.environ["DISPLAY"] = self.display
        # The accessibility client library reads the bus's address when it first connects.
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = self.bus
        global pyatspi, Atspi
        import pyatspi  # noqa: F401  (after the bus exists)
        from gi.repository import Atspi  # noqa: F401

        self.desktop = pyatspi.Registry.getDesktop(0)
        self.desktop.childCount  # starts the registry before the first game asks for it

    def screenshot(self, name):
        self.shot_no += 1
        path = os.path.join(self.screens, f"{self.shot_no:02d}-{name}.png")
        if self.wayland:
            # weston's own client writes wayland-screenshot-<time>.png into its working folder.
            folder = tempfile.mkdtemp(dir=self.tmp)
            subprocess.run(["weston-screenshooter"], cwd=folder, check=True, timeout=20, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, env={**os.environ, "WAYLAND_DISPLAY": self.wayland,
                                                           "XDG_RUNTIME_DIR": os.path.dirname(self.wayland)})
            shots = [f for f in os.listdir(folder) if f.endswith(".png")]
            if len(shots) != 1:
                raise Failure(f"weston-screenshooter left {shots}")
            shutil.move(os.path.join(folder, shots[0]), path)
        else:
            subprocess.run(["import", "-display", self.display, "-window", "root", path], check=True, timeout=20,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        log(f"screenshot {os.path.basename(path)}")
        return path

    def window_shot(self, window_id, name):
        path = os.path.join(self.screens, name)
        subprocess.run(["import", "-display", self.display, "-window", str(window_id), path], check=True,
                       timeout=20, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        log(f"window picture {name}")

    def launch(self, binary, label):
        work = self.mkdir(f"{label}/work")
        home = self.mkdir(f"{label}/home")
        runtime = self.mkdir(f"{label}/runtime")
        os.chmod(runtime, 0o700)
        extra = {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"}
        if self.scale != 1:
            extra["QT_SCALE_FACTOR"] = f"{self.scale:g}"
        if self.wayland:
            extra["WAYLAND_DEBUG"] = "1"  # the protocol log is where the window's size and app id show
        env = game_env(self, home, runtime, **extra)
        proc = self.spawn([binary], f"{label}.log", env, cwd=work)
        log(f"started {binary} (pid {proc.pid}) in {work}")
        self.game = Game(self, proc, label, work)
        return self.game


class Game:
    """One running tulvobash: its process, its windows on the bus and on the display server."""

    def __init__(self, session, proc, label, work):
        self.s = session
        self.proc = proc
        self.label = label
        self.work = work
        self.app = None
        self.frame = None
        self.window_id = None  # X11 only
        self.started = time.monotonic()  # the countdown starts after this, and no sooner

    def ticks_at_most(self):
        """How many ticks can have come since the game started: one a second, the first a second
        after the window was built. However slow the machine, the count cannot have run faster."""
        return int(time.monotonic() - self.started)

    def check_start(self, first, what):
        """A countdown read at some moment after the start: from the first round's seconds, and
        down by no more ticks than the time since the start allows."""
        least = FIRST_ROUND_SECONDS - self.ticks_at_most()
        if not least <= int(first) <= FIRST_ROUND_SECONDS:
            raise Failure(f'{what} is {first!r}: it starts at "{FIRST_ROUND_SECONDS}", and {self.ticks_at_most()} s '
                          f'after the start it can be no lower than {max(least, 0)}')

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
            lambda: next((w for w in self.toplevels() if w.getRole() == role("FRAME") and w.name == WINDOW_TITLE),
                         None), 20, self)
        if self.s.wayland:
            wait_until("the main window on the compositor", lambda: self.wayland_window(WINDOW_TITLE), 20, self)
            return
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

    def find(self, role_name, name=None, root=None, showing=True):
        wanted = role(role_name)
        for node in self.walk(root):
            if node is None or node.getRole() != wanted:
                continue
            if name is not None and node.name != name:
                continue
            if showing and not node.getState().contains(pyatspi.STATE_SHOWING):
                continue
            return node
        return None

    def need(self, role_name, name=None, root=None):
        return wait_until(f'{role_name.lower()} "{name}"', lambda: self.find(role_name, name, root), 5, self)

    def countdown_label(self):
        label = self.find("LABEL", COUNTDOWN)
        if label is None:
            raise Failure(f'no label "{COUNTDOWN}" (the countdown) on the accessibility bus')
        return label

    def countdown(self):
        """The number the countdown shows, as a screen reader reads it after the label's name."""
        return self.countdown_label().description

    def gauge(self):
        bar = self.find("PROGRESS_BAR", GAUGE)
        if bar is None:
            raise Failure(f'no progress bar "{GAUGE}" (the health gauge) on the accessibility bus')
        return round(bar.queryValue().currentValue)

    def showing_player(self):
        shown = [n.name for n in self.walk() if n.name in PLAYERS and n.getState().contains(pyatspi.STATE_SHOWING)]
        if len(shown) != 1:
            raise Failure(f"expected one clip player showing, found {shown}")
        return shown[0]

    def client_origin(self):
        x, _, _, _ = extents(self.frame)
        bar = self.find("MENU_BAR")
        if bar is None:
            raise Failure("no menu bar")
        _, by, _, bh = extents(bar)
        return x, by + bh

    def dialogs(self):
        return [w for w in self.toplevels()
                if w.getRole() in (role("ALERT"), role("DIALOG")) and w.getState().contains(pyatspi.STATE_SHOWING)]

    def dialog(self, title):
        return next((w for w in self.dialogs() if w.name == title), None)

    def x_windows(self, title):
        """The game's mapped X windows with exactly this title (xdotool's own match ignores case)."""
        ids = self.s.xdotool("search", "--onlyvisible", "--pid", str(self.proc.pid), "--name", ".").split()
        return [i for i in ids if self.s.xdotool("getwindowname", i).rstrip("\n") == title]

    def wayland_window(self, title):
        """What the game told the compositor of its window titled `title`: app id and the latest
        window geometry (x, y, width, height, the frame Qt draws included), from its protocol log."""
        log_text = self.output()
        # Objects print as interface@id, or interface#id from libwayland 1.22 on.
        toplevel = {t: surface for surface, t in
                    re.findall(r"-> (xdg_surface[@#]\d+)\.get_toplevel\(new id (xdg_toplevel[@#]\d+)\)", log_text)}
        titled = re.findall(r"-> (xdg_toplevel[@#]\d+)\.set_title\(\"(.*)\"\)", log_text)
        mine = [t for t, text in titled if text == title]
        if not mine or mine[-1] not in toplevel:
            return None
        surface = toplevel[mine[-1]]
        sizes = re.findall(re.escape(surface) + r"\.set_window_geometry\((-?\d+), (-?\d+), (\d+), (\d+)\)", log_text)
        app_ids = re.findall(re.escape(mine[-1]) + r"\.set_app_id\(\"(.*)\"\)", log_text)
        if not sizes:
            return None
        return {"app_id": app_ids[-1] if app_ids else None, "geometry": tuple(int(v) for v in sizes[-1])}

    def wait_box(self, text, icon, centred=False):
        """Waits for the one message box with this text; checks its title, whether it has an icon
        and, when asked, that it stands in the middle of the screen."""
        def probe():
            for d in self.dialogs():
                if any(n.getRole() == role("LABEL") and n.name == text for n in self.walk(d)):
                    return d
            return None

        box = wait_until(f'a message box "{text}"', probe, 5, self)
        if box.name != APP_TITLE:
            raise Failure(f'message box "{text}" is titled "{box.name}", expected "{APP_TITLE}"')
        if not self.s.wayland:
            box_windows = self.x_windows(APP_TITLE)
            if len(box_windows) != 1:
                raise Failure(f'expected one X window titled "{APP_TITLE}" for the box "{text}", found {box_windows}')
            if centred:
                self.check_centred(text, int(box_windows[0]))
        # A box's icon is a picture beside its text; a box without one keeps an empty hidden label.
        icons = [n for n in self.walk(box) if n.getState().contains(pyatspi.STATE_SHOWING)
                 and (n.getRole() == role("IMAGE") or (n.getRole() == role("LABEL") and not n.name))]
        if bool(icons) != icon:
            raise Failure(f'message box "{text}": expected {"an" if icon else "no"} icon')
        others = [d for d in self.dialogs() if d is not box]
        if others:
            raise Failure(f'a second box is open beside "{text}": {[o.name for o in others]}')
        return box

    def check_centred(self, text, window_id):
        # Centred frame and all (with no window manager there is no frame), in the part of the
        # screen the window manager leaves free of panels.
        area = self.s.root_property("_NET_WORKAREA")
        if area:
            ax, ay, aw, ah = (int(v) for v in area.split(",")[:4])
        else:
            ax, ay = 0, 0
            aw, ah = (int(v) for v in self.s.xdotool("getdisplaygeometry").split())
        seen = []

        def centred():
            # A busy window manager frames the box a moment after it appears.
            x, y, w, h = self.s.outer_geometry(window_id)
            want = (ax + (aw - w) // 2, ay + (ah - h) // 2)
            seen[:] = [f"{x},{y} ({w}x{h}), centred it would stand at {want[0]},{want[1]}"]
            return abs(x - want[0]) <= 1 and abs(y - want[1]) <= 1

        try:
            wait_until(f'the box "{text}" in the middle of the free {aw}x{ah} at {ax},{ay}', centred, 3, self)
        except Failure as e:
            raise Failure(f"{e}: it stands at {seen[0] if seen else '?'}")

    def close_box(self, box):
        self.activate(self.need("PUSH_BUTTON", "OK", box))
        wait_until("the message box to close", lambda: not self.dialogs(), 5, self)

    # --- acting as the player ---

    def activate(self, node, opens_modal=False):
        """What a click on the control does: on X11 a pointer click on it, on Wayland its
        accessibility action (a modal window it opens holds the action's answer back)."""
        if not self.s.wayland:
            click_centre(self.s, node)
            return
        action = node.queryAction()
        names = [action.getName(i) for i in range(action.nActions)]
        if "Press" not in names and not node.getState().contains(pyatspi.STATE_ENABLED):
            return  # a greyed control offers nothing to do, as a click on it does nothing
        if "Press" not in names:
            raise Failure(f'"{node.name}" offers no Press action, only {names}')
        if not opens_modal:
            action.doAction(names.index("Press"))
            return
        # The library waits 0.8 s for an answer, and up to 15 s while the game is young.
        Atspi.set_timeout(300, 0)
        try:
            action.doAction(names.index("Press"))
        except Exception:
            pass  # no answer until the modal window closes
        finally:
            Atspi.set_timeout(800, 15000)

    def press(self, caption):
        self.activate(self.need("PUSH_BUTTON", caption))

    def menu(self, entry, item, opens_modal=False):
        if self.s.wayland:
            target = self.find("MENU_ITEM", item, showing=False)
            if target is None:
                raise Failure(f'no menu item "{item}"')
            self.activate(target, opens_modal)
            return
        click_centre(self.s, self.need("MENU_ITEM", entry))
        target = wait_until(f'menu item "{item}" to show', lambda: self.visible_menu_item(item), 5, self)
        click_centre(self.s, target)

    def visible_menu_item(self, item):
        for node in self.walk():
            if node.getRole() == role("MENU_ITEM") and node.name == item:
                _, _, w, h = extents(node)
                if w > 0 and h > 0 and node.getState().contains(pyatspi.STATE_SHOWING):
                    x, y, _, _ = extents(node)
                    if (x, y) != (0, 0):
                        return node
        return None

    def close_main(self):
        """Closes the game window as a player would; says how. On Wayland the close box is drawn
        by Qt inside the window and offers no action, so the menu's " Выход" does it."""
        if self.s.wayland:
            self.menu(" Файл", " Выход")
            return '" Выход"'
        self.s.close_window(self.window_id)
        return "the close box"

    def wait_exit(self, how):
        xsession.wait_ended(self.proc, 10, "the game", how, self.output)

    def exit_by_menu(self):
        """ Выход, from the menu, and the game ends."""
        self.menu(" Файл", " Выход")
        self.wait_exit('" Выход"')

    def dump(self):
        """What the bus shows of the game, for a failure report."""
        lines = []
        for top in self.toplevels():
            stack = [(top, 0)]
            while stack:
                node, depth = stack.pop()
                state = "" if node.getState().contains(pyatspi.STATE_SHOWING) else " (hidden)"
                lines.append(f"{'  ' * depth}{node.getRoleName()} {node.name!r} {node.description!r} "
                             f"{extents(node)}{state}")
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
    # The bus gives Qt's logical pixels; the pointer moves in the X server's.
    session.click(qround((x + w / 2) * session.scale), qround((y + h / 2) * session.scale))


def qround(v):
    """Rounded as Qt rounds a scaled coordinate."""
    return int(v + 0.5) if v >= 0 else -int(-v + 0.5)


def device(s, values):
    """Design pixels as the X server counts them at the session's scale."""
    return tuple(qround(v * s.scale) for v in values)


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


def entry_names(path):
    """The desktop entry's file name without ".desktop" (the app id) and its StartupWMClass."""
    entry = configparser.ConfigParser(interpolation=None)
    entry.optionxform = str
    entry.read(path, encoding="utf-8")
    return os.path.basename(path)[:-len(".desktop")], entry["Desktop Entry"].get("StartupWMClass")


# ------------------------------------------------------------------------------------------
# What a player does


def check_outer(s, game, what, window_id, want, need_height):
    """An X window's outer frame, as the window manager reports it, against the design: exactly
    the designed rectangle, unless the frame is so tall that the client area would not hold
    the controls (need_height); the window is then that much taller and never cuts them off."""
    seen = []

    def placed():
        # A window manager that did not say its frame beforehand draws it a moment after the
        # window shows, and the game places the window again: the frame settles, then it holds.
        got, extents_now = s.outer_geometry(window_id, with_extents=True)
        if s.wm and not any(extents_now):
            seen[:] = [f"{s.wm} reports no frame around it"]
            return False
        x, y, w, h = want
        wanted = (x, y, w, max(h, need_height + extents_now[2] + extents_now[3]))
        seen[:] = [f"position and outer size with the frame {extents_now}: got {got!r}, expected {wanted!r}"]
        return (got, extents_now) if got == wanted else False

    try:
        got, extents_now = wait_until(f"{what} in its place", placed, 5, game)
    except Failure as e:
        raise Failure(f"{what}: {seen[0] if seen else e}")
    log(f"{what}: outer {got}, frame {extents_now}")


def check_identity(s, game):
    """The desktop finds the game by its entry: the app id on Wayland, the window class on X11."""
    if not s.entry:
        return
    app_id, wm_class = entry_names(s.entry)
    if s.wayland:
        expect("app id", game.wayland_window(WINDOW_TITLE)["app_id"], app_id)
        return
    classes = re.findall(r'"([^"]*)"', s.window_property(game.window_id, "WM_CLASS") or "")
    if len(classes) != 2 or classes[1] != wm_class:
        raise Failure(f"window class {classes}: the desktop entry expects StartupWMClass={wm_class}")


def first_look(s, game):
    """The window as it comes up: title, designed outer geometry, controls where designed."""
    check_identity(s, game)
    ox, oy = game.client_origin()
    if s.wayland:
        # The compositor places the window; its outer size is the design's, Qt's own frame
        # included, unless the controls need more height than that frame leaves them.
        _, _, ow, oh = game.wayland_window(WINDOW_TITLE)["geometry"]
        _, _, cw, ch = extents(game.frame)
        frame_height = oh - ch
        want = (WINDOW_GEOMETRY[2], max(WINDOW_GEOMETRY[3], oy + CONTROLS_BOTTOM + frame_height))
        expect("main window outer size as the compositor has it", (ow, oh), want)
        log(f"outer size {ow}x{oh}, client {cw}x{ch}, frame {ow - cw} wide and {frame_height} high")
    else:
        expect("main window title (X)", s.xdotool("getwindowname", str(game.window_id)).strip(), WINDOW_TITLE)
        check_outer(s, game, "main window", game.window_id, device(s, WINDOW_GEOMETRY),
                    device(s, [oy - extents(game.frame)[1] + CONTROLS_BOTTOM])[0])

    for role_name, name, x, y, w, h in CONTROLS:
        node = game.need(role_name, name)
        expect(f"{role_name.lower()} {name} at", extents(node), (ox + x, oy + y, w, h))
    label = game.countdown_label()
    expect("the countdown's place", extents(label)[:2], (ox + LABEL1_POS[0], oy + LABEL1_POS[1]))
    first = game.countdown()
    game.check_start(first, "the countdown at the first look")
    log(f"countdown first read as {first}")
    expect("gauge at start", game.gauge(), FULL_HEALTH)
    expect("players on the bus", sorted(n.name for n in game.walk() if n.name in PLAYERS), sorted(PLAYERS))
    expect("the player showing at start", game.showing_player(), PLAYERS[0])


def play_to_win(s, binary):
    game = s.launch(binary, "win")
    game.wait_started()
    first_look(s, game)
    s.screenshot("start")

    # The weapons in order bring the gauge to 0 (the last strike clamped).
    strikes = [(w.caption, w.gloss, after) for w, after in strikes_to_win()]
    for k, (caption, weapon, after) in enumerate(strikes):
        game.press(caption)
        wait_value(game, f"the gauge after {caption}", game.gauge, after)
        expect(f"the player showing after {caption}", game.showing_player(), PLAYERS[k])
        if after and game.dialogs():
            raise Failure(f"a box opened after {caption} with health {after} left")
        if weapon == "press" and s.kind == "bare":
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

    game.wait_exit(game.close_main())
    game.check_wrote_nothing()


def open_about(s, game, shot):
    """The About window, built hidden at start, opens modally; the countdown runs on behind it."""
    game.menu(" Помощь", " О программе", opens_modal=True)
    window = wait_until("the About window on the bus", lambda: game.dialog(ABOUT_TITLE), 5, game)
    game.need("IMAGE", root=window)  # the picture
    about = None
    if not s.wayland:
        ids = wait_until("the About window", lambda: game.x_windows(ABOUT_TITLE), 5, game)
        expect("About windows", len(ids), 1)
        about = int(ids[0])
        check_outer(s, game, "About window", about, device(s, ABOUT_GEOMETRY), device(s, ABOUT_PICTURE)[1])
    before = game.countdown()
    wait_until("the countdown to run behind the About window", lambda: game.countdown() != before, 3, game)
    s.screenshot(shot)
    return about


def about_twice(s, game):
    """The About window closed with its close box, then with Escape; in its place each time."""
    about = open_about(s, game, "about")
    s.close_window(about)
    wait_until("the About window to close", lambda: not game.x_windows(ABOUT_TITLE), 5, game)
    open_about(s, game, "about-again")
    s.xdotool("key", "Escape")
    wait_until("Escape to close the About window", lambda: not game.x_windows(ABOUT_TITLE), 5, game)
    if game.dialog(ABOUT_TITLE):
        raise Failure("the About window is still showing on the bus")


def frames(s, binary):
    """Both windows as designed under the window manager: frame, place and controls."""
    game = s.launch(binary, "frames")
    game.wait_started()
    first_look(s, game)
    s.screenshot("frame")
    if not s.wayland:
        about_twice(s, game)
    game.exit_by_menu()
    game.check_wrote_nothing()


def pause_and_continue(s, binary):
    game = s.launch(binary, "pause")
    game.wait_started()

    if not s.wayland:
        about_twice(s, game)

    game.menu("Настройка", " Пауза")
    wait_until("the weapons to grey out", lambda: not game.find("PUSH_BUTTON", HAND.caption).getState().contains(
        pyatspi.STATE_ENABLED), 5, game)
    frozen = game.countdown()
    log(f"paused at {frozen}")
    s.screenshot("paused")
    game.press(HAND.caption)  # greyed: the press must do nothing
    time.sleep(2.5)
    expect("countdown while paused", game.countdown(), frozen)
    expect("gauge after pressing a greyed weapon", game.gauge(), FULL_HEALTH)

    continued = time.monotonic()
    game.menu("Настройка", " Продолжить")
    # It counts on from where it stood, a tick a second: a busy machine may read it a tick late.
    def moved():
        now = game.countdown()
        return now if now != frozen else None

    after = wait_until("the countdown to run on after continue", moved, 4, game)
    gone = int(frozen) - int(after)
    if not 1 <= gone <= 1 + int(time.monotonic() - continued):
        raise Failure(f"the countdown went from {frozen} to {after} in {time.monotonic() - continued:.1f}s after continue")
    wait_until("the weapons to come back", lambda: game.find("PUSH_BUTTON", HAND.caption).getState().contains(
        pyatspi.STATE_ENABLED), 5, game)
    s.screenshot("continued")

    if s.wayland:
        # Nothing outside the game can close a Wayland window, and the About window has no
        # control of its own: it is looked at last, and the game is ended from outside.
        open_about(s, game, "about")
        game.proc.terminate()
        game.proc.wait(timeout=10)
        log("the game ended by the driver with the About window open")
    else:
        game.exit_by_menu()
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
    if numbers[-1] != 0 or any(a - b != 1 for a, b in zip(numbers, numbers[1:])):
        raise Failure(f"the countdown went {' '.join(map(str, numbers))} before the box")
    if numbers[0] != FIRST_ROUND_SECONDS:
        # The first reading may come a tick or two late on a busy machine, never early.
        game.check_start(seen[0][0], "the countdown at its first reading")
    box = game.wait_box(LOST, icon=False, centred=True)
    expect("countdown with the loss box open", game.countdown(), "0")
    s.screenshot("lost")
    game.close_box(box)

    game.exit_by_menu()
    game.check_wrote_nothing()


def read_clip_list(path):
    """The files of each player's clip, in the weapons' order, as the build lists them."""
    with open(path) as f:
        players = [line.split() for line in f if line.strip()]
    if len(players) != len(WEAPONS):
        raise Failure(f"{path} lists {len(players)} clips, not one for each of the {len(WEAPONS)} weapons")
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
    at = 4
    pistol = WEAPONS[at]
    copy_bin = s.mkdir("nogun/bin")
    shutil.copy2(binary, copy_bin)
    avi = os.path.join(copy_bin, "avi")
    shutil.copytree(find_clip_folder(binary, s.clips), avi)
    for name in s.clips[at]:
        os.remove(os.path.join(avi, name))
    game = s.launch(os.path.join(copy_bin, os.path.basename(binary)), "nogun")
    game.wait_started()

    game.press(pistol.caption)
    box = game.wait_box(CLIP_ERROR, icon=True)
    expect("gauge after the failed strike", game.gauge(), FULL_HEALTH)
    s.screenshot("no-clip-error")
    game.close_box(box)

    game.press(HAND.caption)
    wait_value(game, "the gauge after a strike that follows the error", game.gauge, health_after([HAND])[0])
    s.screenshot("no-clip-goes-on")

    game.wait_exit(game.close_main())
    game.check_wrote_nothing()


SCENARIOS = [play_to_win, pause_and_continue, wait_for_loss, missing_clip, frames]
# frames repeats what the others check of the windows' frames, for a desktop where the rest is
# not run: it runs when asked for.
DEFAULT = [play_to_win, pause_and_continue, wait_for_loss, missing_clip]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("binary")
    parser.add_argument("--clips", required=True, help="the build's clips.txt")
    parser.add_argument("--desktop", choices=DESKTOPS, default="bare", help="what the game runs on")
    parser.add_argument("--entry", help="the desktop entry the game must name itself after")
    parser.add_argument("--screens", default="e2e-screens")
    parser.add_argument("--timeout", type=int, default=180, help="the whole run's bound, seconds")
    parser.add_argument("--only", help="run just these scenarios (a comma-separated list)")
    parser.add_argument("--scale", type=float, default=1.0,
                        help="QT_SCALE_FACTOR for the game, on a screen that many times 1024x768")
    args = parser.parse_args()

    only = args.only.split(",") if args.only else None
    unknown = [o for o in only or [] if o not in [f.__name__ for f in SCENARIOS]]
    if unknown:
        print(f"no scenario {', '.join(unknown)}; there are {', '.join(f.__name__ for f in SCENARIOS)}",
              file=sys.stderr)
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

    s = Session(os.path.abspath(args.screens), args.desktop, args.entry, args.scale)
    failed = None
    try:
        s.clips = read_clip_list(args.clips)
        s.start()
        for scenario in SCENARIOS:
            if scenario.__name__ not in only if only else scenario not in DEFAULT:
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
