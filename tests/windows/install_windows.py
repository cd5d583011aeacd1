#!/usr/bin/env python3
"""Installs the Windows installer under Wine as a player would, plays the installed game and
uninstalls it again:

    install_windows.py tulvobash-VERSION-windows-x64.msi --zip tulvobash-VERSION-windows-x64.zip [--work DIR]

In a fresh Wine prefix on an X server of its own, msiexec installs the package silently for
the current user. The installed folder must be the zip's; the Start menu must hold the
shortcut, pointing at the installed program in its folder with the game's icon; the list of
installed apps must hold the entry with name, version, publisher, place and icon. The game,
started through the shortcut, must show its window and take a strike. Then the entry's own
uninstall command removes it, and the prefix's files (its C: drive and the home folder) and
registry are compared with those of a second prefix, made the same way, that never saw the
installer: they may differ only where Windows Installer keeps its own folders and keys,
which stay, empty, once it has run, and where Wine notes that it ran a program.

A second round installs an older version made from the same folder, then this one over it,
which must replace it (one entry, this version), and the older one again, which must be
refused. It then leaves a file in the installed folder and a value under the game's registry
key, and uninstalls: the comparison must find exactly those two, so a leftover does not go
unseen, and nothing of the older version. A third round installs a later version (this
folder packed with its version raised) over this one: one entry, of the later version, and one
shortcut must remain, and its uninstall must take both away.
"""

import argparse
import hashlib
import os
import re
import signal
import struct
import subprocess
import sys

sys.dont_write_bytecode = True  # nothing lands in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import play_windows  # noqa: E402
import xsession  # noqa: E402  (found through play_windows)
from play_windows import Failure, log, registry  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
ICON = os.path.join(ROOT, "assets", "icons", "tulvobash.ico")
PRODUCT = "Tulvobash II"
REGISTRY_KEY = "Software\\Tulvobash II"
UNINSTALL_KEY = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall"

# What stays of Windows Installer itself once it has installed and removed a package for a
# user: its cache folders and the keys of its own bookkeeping, all empty. Windows keeps them
# too. USER and SID stand for the prefix's user and that user's security id.
INSTALLER_FOLDERS = [
    "drive_c/windows/Installer",
    "drive_c/users/USER/AppData/Roaming/Microsoft/Installer",
]
INSTALLER_KEYS = [
    "user.reg:Software\\Microsoft\\Installer\\Features",
    "user.reg:Software\\Microsoft\\Installer\\Products",
    "user.reg:Software\\Microsoft\\Installer\\UpgradeCodes",
    "system.reg:Software\\Microsoft\\Windows\\CurrentVersion\\Installer\\UpgradeCodes",
    "system.reg:Software\\Microsoft\\Windows\\CurrentVersion\\Installer\\UserData",
    "system.reg:Software\\Microsoft\\Windows\\CurrentVersion\\Installer\\UserData\\SID",
    "system.reg:Software\\Microsoft\\Windows\\CurrentVersion\\Installer\\UserData\\SID\\Components",
    "system.reg:Software\\Microsoft\\Windows\\CurrentVersion\\Installer\\UserData\\SID\\Products",
]
# What Wine itself writes, installer or not: each prefix's own machine id, and the devices it
# finds (display adapters, monitors, network cards) each time its drivers start.
WINE_NOTES = [
    r"reg:system\.reg:\[Software\\\\Microsoft\\\\Cryptography\]",
    r"reg:system\.reg:\[Software\\\\Microsoft\\\\Windows NT\\\\CurrentVersion\\\\NetworkCards(\\\\.*)?\]",
    r"reg:system\.reg:\[System\\\\CurrentControlSet\\\\(Control\\\\Class|Control\\\\Video|Enum)(\\\\.*)?\]",
]


def packed_guid(guid):
    """A GUID as Windows Installer spells it in its keys: each group reversed, the last two
    groups byte by byte."""
    hexes = guid.strip("{}").replace("-", "")
    head = hexes[7::-1] + hexes[11:7:-1] + hexes[15:11:-1]
    tail = "".join(hexes[i + 1] + hexes[i] for i in range(16, 32, 2))
    return (head + tail).upper()


def reg_key(name):
    """A key's name as the registry files write it, backslashes doubled."""
    file, _, key = name.partition(":")
    return f"{file}:[{key.replace(chr(92), chr(92) * 2)}]"


def reg_values(lines):
    """The string and number values of one key: name to value."""
    values = {}
    for line in lines:
        m = re.fullmatch(r'"((?:[^"\\]|\\.)*)"=(?:str\(\d\):)?"((?:[^"\\]|\\.)*)"', line)
        if m:
            values[m.group(1)] = re.sub(r"\\(.)", r"\1", m.group(2))
            continue
        m = re.fullmatch(r'"((?:[^"\\]|\\.)*)"=dword:([0-9a-f]{8})', line)
        if m:
            values[m.group(1)] = int(m.group(2), 16)
    return values


def read_shortcut(path):
    """The target, working folder and icon of a shell link (.lnk) file."""
    with open(path, "rb") as f:
        data = f.read()
    if len(data) < 0x4C or struct.unpack_from("<I", data, 0)[0] != 0x4C:
        raise Failure(f"{path} is not a shell link")
    flags, = struct.unpack_from("<I", data, 0x14)
    icon_index, = struct.unpack_from("<i", data, 0x38)
    pos = 0x4C
    if flags & 0x1:  # an item list for the target: skipped, the link info names it too
        pos += 2 + struct.unpack_from("<H", data, pos)[0]
    target = None
    if flags & 0x2:
        size, header, info_flags, _, base_offset = struct.unpack_from("<5I", data, pos)
        if info_flags & 0x1:
            if header >= 0x24:
                wide, = struct.unpack_from("<I", data, pos + 0x1C)
                end = data.index(b"\0\0", pos + wide)
                end += (end - pos - wide) % 2
                target = data[pos + wide:end].decode("utf-16-le")
            else:
                target = data[pos + base_offset:data.index(b"\0", pos + base_offset)].decode("latin-1")
        pos += size
    strings = {}
    for bit, name in [(0x4, "name"), (0x8, "relative"), (0x10, "workdir"), (0x20, "arguments"), (0x40, "icon")]:
        if flags & bit:
            count, = struct.unpack_from("<H", data, pos)
            pos += 2
            width = 2 if flags & 0x80 else 1
            raw = data[pos:pos + count * width]
            # Wine counts the terminating null in, where Windows leaves it out.
            strings[name] = raw.decode("utf-16-le" if width == 2 else "latin-1").rstrip("\0")
            pos += count * width
    return {"target": target, "workdir": strings.get("workdir"), "icon": strings.get("icon"), "icon_index": icon_index,
            "arguments": strings.get("arguments")}


def same_path(a, b):
    return a is not None and b is not None and a.rstrip("\\").lower() == b.rstrip("\\").lower()


def file_bytes(path):
    with open(path, "rb") as f:
        return f.read()


_digests = {}


def digest(path):
    """A file's SHA-256, read again only when the file has changed."""
    st = os.stat(path)
    key = (path, st.st_ino, st.st_size, st.st_mtime_ns)
    if key not in _digests:
        h = hashlib.sha256()
        with open(path, "rb") as f:
            for chunk in iter(lambda: f.read(1 << 20), b""):
                h.update(chunk)
        _digests[key] = h.hexdigest()
    return _digests[key]


class Prefix:
    """A Wine prefix with a home of its own, made as the player's would be."""

    def __init__(self, session, name):
        self.path = os.path.join(session.work, name)
        self.home = session.mkdir(f"{name}-home")
        self.env = {**session.env, "WINEPREFIX": self.path, "HOME": self.home}

    def run(self, *argv, timeout=120, check=True):
        r = subprocess.run(["wine", *argv], env=self.env, capture_output=True, text=True, timeout=timeout,
                           errors="replace")
        if check and r.returncode != 0:
            raise Failure(f"wine {' '.join(argv)}: status {r.returncode}\n{r.stdout}{r.stderr}")
        return r

    def settle(self):
        subprocess.run(["wineserver", "-w"], env=self.env, timeout=120)

    def windows_path(self, unix_path):
        return subprocess.run(["winepath", "-w", unix_path], env=self.env, capture_output=True, text=True,
                              check=True, timeout=60).stdout.strip()

    def unix_path(self, windows_path):
        """A path on the prefix's C: drive as the Linux side sees it."""
        m = re.fullmatch(r"[Cc]:\\(.*)", windows_path or "")
        if not m:
            raise Failure(f"{windows_path!r} is not on drive C:")
        return os.path.join(self.path, "drive_c", *[p for p in m.group(1).split("\\") if p])

    def user(self):
        users = [u for u in os.listdir(os.path.join(self.path, "drive_c", "users")) if u != "Public"]
        if len(users) != 1:
            raise Failure(f"the prefix has users {users}")
        return users[0]

    def state(self):
        """Every registry key with its values, and every file, folder and link of the C: drive
        and the home folder with what it holds (not when it was written). Wine links the
        user's documents, desktop and the like to the home folder, whichever that is."""
        found = {f"reg:{k}": v for k, v in registry(self.path).items()}
        for label, top in (("drive_c", os.path.join(self.path, "drive_c")), ("home", self.home)):
            for folder, dirs, names in os.walk(top):
                for name in dirs + names:
                    path = os.path.join(folder, name)
                    rel = f"{label}/{os.path.relpath(path, top)}"
                    if os.path.islink(path):
                        target = os.readlink(path)
                        found[rel] = ("link", "HOME" if target == self.home else target)
                    elif os.path.isdir(path):
                        found[rel] = ("folder",)
                    else:
                        found[rel] = ("file", digest(path))
        return found


class Session(play_windows.Session):
    """The X server, the player's prefix and the reference prefix, and the unpacked zip."""

    def __init__(self, msi, zip_path, work):
        super().__init__(zip_path, work)
        self.msi = msi
        self.env["WINEDLLOVERRIDES"] = "mscoree,mshtml=;winemenubuilder.exe=d"  # no menus on the Linux side
        self.player = Prefix(self, "prefix")
        self.reference = Prefix(self, "reference")
        self.env = self.player.env  # the games run in the player's prefix

    def start(self):
        xsession.Session.start(self)
        for p in (self.player, self.reference):
            p.env["DISPLAY"] = self.display
            p.env["DBUS_SESSION_BUS_ADDRESS"] = play_windows.wine_bus(self)
        self.x = play_windows.X(self.display, os.path.join(self.work, "screens"))
        log("making the two Wine prefixes")
        boots = [subprocess.Popen(["wineboot", "-i"], env=p.env, stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL) for p in (self.player, self.reference)]
        for b in boots:
            b.wait(timeout=300)
        for p in (self.player, self.reference):
            p.settle()

    def end_games(self):
        for p in (self.player, self.reference):
            subprocess.run(["wineserver", "-k"], env=p.env, timeout=60, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
            p.settle()


class Installed:
    """What the installer put where, as the player's prefix shows it."""

    def __init__(self, s, product_code):
        self.product_code = product_code
        user = s.player.user()
        self.user = user
        self.folder_win = f"C:\\users\\{user}\\AppData\\Local\\Programs\\{PRODUCT}"
        self.folder = s.player.unix_path(self.folder_win)
        self.shortcut = os.path.join(s.player.path, "drive_c", "users", user, "AppData", "Roaming", "Microsoft",
                                     "Windows", "Start Menu", "Programs", f"{PRODUCT}.lnk")


def product_code(msi):
    out = subprocess.run(["msiinfo", "export", msi, "Property"], capture_output=True, text=True, check=True).stdout
    for line in out.replace("\r\n", "\n").split("\n"):
        name, _, value = line.partition("\t")
        if name == "ProductCode":
            return value
    raise Failure("the package has no product code")


def install(s, msi=None, check=True):
    """A silent install of msi (this package unless given): msiexec's status (Windows's, in
    8 bits) and its log."""
    msi = msi or s.msi
    log_path = os.path.join(s.work, f"msiexec-{len([n for n in os.listdir(s.work) if n.startswith('msiexec-')])}.log")
    r = s.player.run("msiexec", "/i", s.player.windows_path(msi), "/qn", "/l*v", s.player.windows_path(log_path),
                     check=check)
    s.player.settle()
    if r.returncode == 0:
        log(f"msiexec installed {os.path.basename(msi)} silently")
    with open(log_path, "rb") as f:
        raw = f.read()
    return r.returncode, raw.decode("utf-16" if raw.startswith(b"\xff\xfe") else "utf-8", "replace")


def listed_products(s):
    """The product codes the installed apps list under this game's name."""
    lines = [line.strip() for line in s.player.run("uninstaller", "--list").stdout.splitlines()]
    return sorted(line.split("|||")[0] for line in lines if line.endswith(f"|||{PRODUCT}"))


def package_as(s, version):
    """The same folder packed as another version, with a product code of its own, as that
    version's installer would be made."""
    path = os.path.join(s.work, f"tulvobash-{version}-windows-x64.msi")
    subprocess.run([os.path.join(ROOT, "scripts", "windows-msi"), s.folder, version, path], check=True,
                   capture_output=True)
    return path


def older_package(s):
    return package_as(s, "1.0.0")


def raised_version(version):
    """The next version after this one: its last number raised."""
    numbers = version.split(".")
    return ".".join(numbers[:-1] + [str(int(numbers[-1]) + 1)])


def start_menu_shortcuts(inst):
    folder = os.path.dirname(inst.shortcut)
    return sorted(n for n in os.listdir(folder) if n.lower().endswith(".lnk")) if os.path.isdir(folder) else []


def uninstall_command(s, code):
    """The entry's own uninstall command, made silent."""
    for file in ("user.reg", "system.reg"):
        lines = registry(s.player.path).get(reg_key(f"{file}:{UNINSTALL_KEY}\\{code}"))
        if lines is not None:
            command = reg_values(lines).get("UninstallString", "")
            return command.split() + ["/qn"]
    raise Failure(f"no uninstall entry {code}")


def check_installed_folder(s, inst):
    def tree(top):
        return {os.path.relpath(os.path.join(d, n), top): file_bytes(os.path.join(d, n))
                for d, _, names in os.walk(top) for n in names}

    got, want = tree(inst.folder), tree(s.folder)
    if got != want:
        missing = sorted(want.keys() - got.keys())
        extra = sorted(got.keys() - want.keys())
        differ = sorted(k for k in want.keys() & got.keys() if want[k] != got[k])
        raise Failure(f"{inst.folder_win} is not the zip's folder: missing {missing}, extra {extra}, different {differ}")
    log(f"{inst.folder_win} holds the zip's {len(want)} files")


def check_shortcut(s, inst):
    if not os.path.isfile(inst.shortcut):
        raise Failure(f"no shortcut {inst.shortcut}")
    link = read_shortcut(inst.shortcut)
    exe = f"{inst.folder_win}\\tulvobash.exe"
    if not same_path(link["target"], exe):
        raise Failure(f"the shortcut starts {link['target']!r}, not {exe!r}")
    if not same_path(link["workdir"], inst.folder_win):
        raise Failure(f"the shortcut starts in {link['workdir']!r}, not {inst.folder_win!r}")
    if link["arguments"]:
        raise Failure(f"the shortcut passes arguments: {link['arguments']}")
    icon = s.player.unix_path(link["icon"]) if link["icon"] else None
    if not icon or not os.path.isfile(icon) or file_bytes(icon) != file_bytes(ICON) or link["icon_index"] != 0:
        raise Failure(f"the shortcut's icon {link['icon']},{link['icon_index']} is not the game's")
    log(f"the Start menu's {PRODUCT} starts {link['target']} in {link['workdir']}, icon {link['icon']}")
    return link


def check_entry(s, inst, version, publisher):
    listed = listed_products(s)
    if listed != [inst.product_code]:
        raise Failure(f"the installed apps list {PRODUCT} as {listed}, not {inst.product_code}")
    keys = registry(s.player.path)
    entries = [keys[k] for k in (reg_key(f"{f}:{UNINSTALL_KEY}\\{inst.product_code}") for f in ("user.reg", "system.reg"))
               if k in keys]
    values = reg_values(entries[0]) if entries else {}
    want = {"DisplayName": PRODUCT, "DisplayVersion": version, "Publisher": publisher}
    wrong = {k: values.get(k) for k, v in want.items() if values.get(k) != v}
    if wrong or not same_path(values.get("InstallLocation"), inst.folder_win):
        raise Failure(f"the entry says {values}")
    product = reg_values(keys.get(reg_key(f"user.reg:Software\\Microsoft\\Installer\\Products\\"
                                          f"{packed_guid(inst.product_code)}"), []))
    icon = product.get("ProductIcon")
    if not icon or file_bytes(s.player.unix_path(icon)) != file_bytes(ICON):
        raise Failure(f"the entry's icon {icon} is not the game's")
    log(f"the installed apps list {PRODUCT} {version} by {publisher} in {values['InstallLocation']}, icon {icon}")


def play_installed(s, inst):
    """Starts what the shortcut names where it says, as the Start menu would."""
    link = read_shortcut(inst.shortcut)
    game = play_windows.Game(s, inst.folder, "installed", command=["wine", link["target"]],
                             cwd=s.player.unix_path(link["workdir"]))
    game.wait_gauge(100, "at the start")
    game.press("РУКА")
    game.wait_gauge(85, "after РУКА")
    game.quit()


def leftovers(s):
    """What the player's prefix holds beyond the reference, less Windows Installer's own empty
    folders and keys and Wine's notes, as sorted names."""
    user, sid = s.player.user(), None
    mine, theirs = s.player.state(), s.reference.state()
    for k in mine:
        m = re.match(r"reg:system\.reg:\[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Installer\\\\UserData"
                     r"\\\\([^\\\]]+)", k)
        if m:
            sid = m.group(1)
    allowed = {f"drive_c/{p.split('/', 1)[1].replace('USER', user)}" for p in INSTALLER_FOLDERS}
    allowed |= {"reg:" + reg_key(k.replace("SID", sid or "SID")) for k in INSTALLER_KEYS}
    found = []
    for k in sorted(mine.keys() | theirs.keys()):
        if mine.get(k) == theirs.get(k):
            continue
        if k in allowed and mine.get(k) in (set(), ("folder",)) and k not in theirs:
            continue
        if any(re.fullmatch(pattern, k) for pattern in WINE_NOTES):
            continue
        found.append(k)
    return found


def bus_note(left):
    """Whose a leftover address file of a session bus is: Wine's, never the game's."""
    if any(k.startswith("home/.dbus") for k in left):
        return (" (home/.dbus holds the address of a session bus that something under Wine autolaunched "
                "through dbus-launch: not the game's file, but the Wine processes were given no bus of their own)")
    return ""


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("msi")
    parser.add_argument("--zip", required=True)
    parser.add_argument("--work", default="build/windows/install")
    args = parser.parse_args()
    msi = os.path.abspath(args.msi)
    base = os.path.basename(args.zip)[: -len(".zip")]
    version = re.fullmatch(r"tulvobash-(.+)-windows-x64", base).group(1)
    s = Session(msi, os.path.abspath(args.zip), os.path.abspath(args.work))
    code = product_code(msi)
    publisher = subprocess.run(["msiinfo", "export", msi, "Property"], capture_output=True, text=True,
                               check=True).stdout
    publisher = re.search(r"^Manufacturer\t(.*?)\r?$", publisher, re.M).group(1)

    def bail(signum, _frame):
        raise SystemExit(f"install_windows: signal {signum}")

    signal.signal(signal.SIGTERM, bail)
    passed, failed = 0, 0

    def step(name, action):
        nonlocal passed, failed
        try:
            action()
            print(f"PASS: {name}", flush=True)
            passed += 1
            return True
        except Failure as e:
            print(f"FAIL: {name}: {e}", flush=True)
            failed += 1
            return False

    try:
        s.start()
        inst = Installed(s, code)
        if step("install", lambda: (install(s), check_installed_folder(s, inst))):
            step("shortcut", lambda: check_shortcut(s, inst))
            step("installed-apps entry", lambda: check_entry(s, inst, version, publisher))
            if not step("play the installed game", lambda: play_installed(s, inst)):
                s.end_games()
            s.player.settle()

            def remove():
                command = uninstall_command(s, code)
                s.player.run(*command)
                s.player.settle()
                log(f"{' '.join(command)} removed it")
                left = leftovers(s)
                if left:
                    raise Failure(f"left behind: {left}{bus_note(left)}")
                log("the prefix holds nothing more than one that never saw the installer")

            step("uninstall leaves nothing", remove)

            def upgrade():
                older = older_package(s)
                install(s, older)
                old_code = product_code(older)
                if listed_products(s) != [old_code]:
                    raise Failure(f"after the older version the installed apps list {listed_products(s)}")
                install(s)
                if listed_products(s) != [code]:
                    raise Failure(f"after this version over the older one the installed apps list {listed_products(s)}")
                check_installed_folder(s, inst)
                status, text = install(s, older, check=False)
                # The refusal must be the one for a newer version found, not any failure.
                if status == 0 or f"WIX_DOWNGRADE_DETECTED = {code}" not in text or listed_products(s) != [code]:
                    raise Failure(f"the older version over this one: status {status}, listed {listed_products(s)}")
                log(f"this version replaced the older one; the older one over it was refused (status {status})")

            step("an older version is replaced, never the other way", upgrade)

            def raised():
                if listed_products(s) != [code]:
                    install(s)
                later = raised_version(version)
                newer = package_as(s, later)
                newer_code = product_code(newer)
                install(s, newer)
                listed = listed_products(s)
                shortcuts = start_menu_shortcuts(inst)
                if listed != [newer_code] or shortcuts != [f"{PRODUCT}.lnk"]:
                    raise Failure(f"{later} over this version: the installed apps list {listed} (want only "
                                  f"{newer_code}), the Start menu holds {shortcuts}")
                check_shortcut(s, inst)
                check_installed_folder(s, inst)
                entry = Installed(s, newer_code)
                check_entry(s, entry, later, publisher)
                s.player.run(*uninstall_command(s, newer_code))
                s.player.settle()
                if listed_products(s) or start_menu_shortcuts(inst):
                    raise Failure(f"uninstalling {later} left {listed_products(s)}, {start_menu_shortcuts(inst)}")
                log(f"{later} installed over this version: one entry, one shortcut, and removed cleanly")

            step("a later version installs over this one", raised)

            def planted():
                if listed_products(s) != [code]:
                    install(s)
                with open(os.path.join(inst.folder, "planted.txt"), "w") as f:
                    f.write("left by the test\n")
                s.player.run("reg", "add", f"HKCU\\{REGISTRY_KEY}", "/v", "Planted", "/d", "1", "/f")
                s.player.settle()
                s.player.run(*uninstall_command(s, code))
                s.player.settle()
                left = leftovers(s)
                programs = f"drive_c/users/{inst.user}/AppData/Local/Programs"
                want = [f"{programs}", f"{programs}/{PRODUCT}", f"{programs}/{PRODUCT}/planted.txt",
                        "reg:" + reg_key(f"user.reg:{REGISTRY_KEY}")]
                if left != sorted(want):
                    raise Failure(f"planted {want}, the comparison found {left}")
                log(f"the comparison found the planted leftovers: {left}")

            step("a planted leftover is found", planted)
    finally:
        s.end_games()
        s.stop_all()
    print(f"install_windows: {passed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
