#!/usr/bin/env python3
"""Checks the Windows installer from its tables alone, without running anything:

    check_msi.py tulvobash-VERSION-windows-x64.msi tulvobash-VERSION-windows-x64.zip

- it installs the zip's folder, file for file and byte for byte, under the user's
  %LOCALAPPDATA%\\Programs\\Tulvobash II;
- it is a 64-bit package for the current user only (no administrator), of the zip's version,
  from the publisher the program names, with the game's icon for the installed-apps entry;
- its installed-apps entry links to where the game and its source are published;
- the Start-menu shortcut starts the installed program in its folder, with that icon;
- what it installs into the profile is tracked as Windows Installer wants it (each component's
  key path a value under HKCU) and every folder it makes there is removed on uninstall;
- a newer version replaces an older one.
"""

import json
import os
import re
import subprocess
import sys
import tempfile
import zipfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
ICON = os.path.join(ROOT, "assets", "icons", "tulvobash.ico")
PRODUCT_NAME = "Tulvobash II"
HKCU = "1"
ON_UNINSTALL = {"2", "3"}

failures = 0
passes = 0


def check(ok, what, detail=""):
    global failures, passes
    if ok:
        passes += 1
        print(f"PASS: {what}")
    else:
        failures += 1
        print(f"FAIL: {what}{': ' + detail if detail else ''}")


def table(msi, name):
    """The rows of one table as dictionaries of column to text (empty for null)."""
    out = subprocess.run(["msiinfo", "export", msi, name], capture_output=True, text=True, check=True).stdout
    lines = out.replace("\r\n", "\n").split("\n")
    columns = lines[0].split("\t")
    return [dict(zip(columns, line.split("\t"))) for line in lines[3:] if line]


def summary(msi):
    out = subprocess.run(["msiinfo", "suminfo", msi], capture_output=True, text=True, check=True).stdout
    return dict(line.split(": ", 1) for line in out.splitlines() if ": " in line)


def tree(top):
    """Every file under top by its path relative to top, with its bytes."""
    found = {}
    for folder, _, names in os.walk(top):
        for name in names:
            path = os.path.join(folder, name)
            with open(path, "rb") as f:
                found[os.path.relpath(path, top)] = f.read()
    return found


def version_info_string(exe, key):
    raw = subprocess.run(["wrestool", "-x", "--raw", "-t", "16", exe], capture_output=True, check=True).stdout
    text = raw.decode("utf-16-le", errors="replace")
    m = re.search(re.escape(key) + r"\x00+([^\x00]+)", text)
    return m.group(1) if m else None


def main():
    msi, zip_path = sys.argv[1], sys.argv[2]
    base = os.path.basename(zip_path)[: -len(".zip")]
    version = re.fullmatch(r"tulvobash-(.+)-windows-x64", base).group(1)
    with tempfile.TemporaryDirectory() as work:
        with zipfile.ZipFile(zip_path) as z:
            z.extractall(os.path.join(work, "zip"))
        folder = os.path.join(work, "zip", base)
        subprocess.run(["msiextract", "-C", os.path.join(work, "msi"), msi], check=True, stdout=subprocess.DEVNULL)
        installed = tree(os.path.join(work, "msi"))
        expected = {os.path.join("Programs", PRODUCT_NAME, k): v for k, v in tree(folder).items()}
        missing = sorted(expected.keys() - installed.keys())
        extra = sorted(installed.keys() - expected.keys())
        differ = sorted(k for k in expected.keys() & installed.keys() if expected[k] != installed[k])
        check(not missing and not extra and not differ,
              f"the installer holds the zip's {len(expected)} files under Programs\\{PRODUCT_NAME}",
              f"missing {missing}, extra {extra}, different {differ}")
        publisher = version_info_string(os.path.join(folder, "tulvobash.exe"), "CompanyName")

    info = summary(msi)
    properties = {row["Property"]: row["Value"] for row in table(msi, "Property")}
    check(info.get("Template", "").startswith("x64;"), "a 64-bit package", info.get("Template", ""))
    source = int(info.get("Source", "0").split()[0])
    check(source & 8 and "ALLUSERS" not in properties,
          "installs for the current user only and asks for no administrator",
          f"word count {source}, ALLUSERS {properties.get('ALLUSERS')}")
    check(properties.get("ProductName") == PRODUCT_NAME and properties.get("ProductVersion") == version
          and publisher and properties.get("Manufacturer") == publisher,
          f"{PRODUCT_NAME} {version} from the program's publisher",
          f"{properties.get('ProductName')} {properties.get('ProductVersion')} from "
          f"{properties.get('Manufacturer')}, the program names {publisher}")

    with tempfile.TemporaryDirectory() as work:
        subprocess.run(["msiinfo", "extract", msi, "Icon." + properties.get("ARPPRODUCTICON", "")],
                       stdout=open(os.path.join(work, "icon"), "wb"), stderr=subprocess.DEVNULL)
        with open(os.path.join(work, "icon"), "rb") as f, open(ICON, "rb") as g:
            icon_ok = f.read() == g.read()
    check(icon_ok, "the installed-apps entry carries the game's icon",
          f"ARPPRODUCTICON {properties.get('ARPPRODUCTICON')}")
    with open(os.path.join(ROOT, "dist", "notices", "offer.json"), encoding="utf-8") as f:
        address = json.load(f)["address"]
    check(properties.get("ARPURLINFOABOUT") == address and properties.get("ARPHELPLINK") == address,
          f"the installed-apps entry links to {address}, where the game and its source are published",
          f"ARPURLINFOABOUT {properties.get('ARPURLINFOABOUT')}, ARPHELPLINK {properties.get('ARPHELPLINK')}")

    directories = {row["Directory"]: row for row in table(msi, "Directory")}
    files = table(msi, "File")
    components = {row["Component"]: row for row in table(msi, "Component")}
    exe = [row for row in files if row["FileName"].split("|")[-1] == "tulvobash.exe"]
    exe_dir = components[exe[0]["Component_"]]["Directory_"] if len(exe) == 1 else None
    shortcuts = table(msi, "Shortcut")
    check(len(shortcuts) == 1 and shortcuts[0]["Directory_"] == "ProgramMenuFolder"
          and shortcuts[0]["Name"].split("|")[-1] == PRODUCT_NAME
          and shortcuts[0]["Target"] in (f"[{exe_dir}]tulvobash.exe", f"[#{exe[0]['File']}]" if exe else None)
          and shortcuts[0]["WkDir"] == exe_dir and shortcuts[0]["Icon_"] == properties.get("ARPPRODUCTICON"),
          f'the Start menu\'s "{PRODUCT_NAME}" starts tulvobash.exe in its folder, with the game\'s icon',
          str(shortcuts))

    registry = {row["Registry"]: row for row in table(msi, "Registry")}
    bad_keys = [c for c, row in components.items() if registry.get(row["KeyPath"], {}).get("Root") != HKCU]
    check(not bad_keys, "every component's key path is a value under HKCU", f"not so for {bad_keys}")

    # Every folder below the user's local application data that the package makes, the folder
    # for per-user programs included, is removed on uninstall once it is empty.
    def under_profile(d):
        while d and d != "LocalAppDataFolder":
            d = directories[d]["Directory_Parent"]
        return d == "LocalAppDataFolder"

    made = {d for d in directories if d != "LocalAppDataFolder" and under_profile(d)}
    removed = {row["DirProperty"] for row in table(msi, "RemoveFile")
               if not row["FileName"] and row["InstallMode"] in ON_UNINSTALL}
    check(made and made <= removed, f"the {len(made)} folders it makes are removed on uninstall",
          f"not removed: {sorted(made - removed)}")

    upgrades = table(msi, "Upgrade")
    sequence = {row["Action"] for row in table(msi, "InstallExecuteSequence")}
    code = properties.get("UpgradeCode", "").upper()
    check(upgrades and all(row["UpgradeCode"].upper() == code for row in upgrades)
          and "RemoveExistingProducts" in sequence, "a newer version replaces an older one", str(upgrades))

    print(f"check_msi: {passes} passed, {failures} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
