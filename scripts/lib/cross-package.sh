#!/usr/bin/env bash
# The Debian package for another architecture, from cross-inside.sh (scripts/cross-check
# --package), in the same system, after the tests:
#   cross-package.sh ARCH OUT/ARCH
# Builds the source and binary packages for ARCH with scripts/package -a ARCH (dpkg-buildpackage
# -a ARCH, Debian's cross compiler and ARCH's Qt from multiarch), holds them to lintian, then
# makes a Debian 12 system of ARCH itself (debootstrap --foreign, its second stage run under
# qemu-user), installs the package there with apt as a user would, starts
# /usr/games/tulvobash there and plays it end to end on an X server of that system.
# No set -e here: each step stops at its own first failure (see cross-steps.sh).
set -uo pipefail
arch=$1
out=$2
# step and note, as cross-inside.sh has them.
source scripts/lib/cross-steps.sh

pkg=$out/package
build_package() {
    rm -rf "$pkg"
    TULVO_JOBS=$jobs scripts/package -a "$arch" "$pkg"
}
step package build_package
[ "$ok" = 1 ] || exit 1
deb=$(tail -n 1 "$out/package.log")
note "package: $(basename "$deb"), $(du -k "$deb" | cut -f1) KiB: $(dpkg-deb --field "$deb" Architecture Depends | tr '\n' ' ')"

lint() {
    apt-get install -y --no-install-recommends lintian
    lintian --info --display-info --pedantic --fail-on error,warning "${deb%.deb}.changes"
}
step lintian lint
[ "$ok" = 0 ] || note "lintian: no error or warning on the source and binary packages"

# ARCH's own Debian 12, every program in it ARCH's: its first stage unpacks here, its second
# runs there through the emulator. A user namespace may make no device node: debootstrap is
# told it runs in a container, and binds the devices it needs instead.
target=/root/target-$arch
make_target() {
    apt-get install -y --no-install-recommends debootstrap
    rm -rf "$target"
    container=lxc debootstrap --foreign --arch="$arch" --variant=minbase bookworm "$target" \
        http://deb.debian.org/debian
    container=lxc chroot "$target" /debootstrap/debootstrap --second-stage
    chroot "$target" dpkg --print-architecture
}
step system-"$arch" make_target
[ "$ok" = 1 ] || exit 1

# in_target COMMAND...: runs COMMAND as root in ARCH's system. Its /proc, /dev and /tmp are
# mounted the first time and stay until this system's namespace ends.
in_target() {
    if ! mountpoint -q "$target/proc"; then
        mount -t proc proc "$target/proc"
        mount --rbind /dev "$target/dev"
        mount -t tmpfs -o mode=1777 tmpfs "$target/tmp"
        cp /etc/resolv.conf "$target/etc/resolv.conf"
    fi
    chroot "$target" /usr/bin/env -i HOME=/root LANG=C.UTF-8 PATH=/usr/sbin:/usr/bin:/sbin:/bin \
        DEBIAN_FRONTEND=noninteractive "$@"
}

# As a user would: apt installs the package and the Qt it depends on, from Debian's archive.
install_in_target() {
    cp "$deb" "$target/root/"
    in_target apt-get update
    in_target sh -c "cd /root && apt-get install -y ./$(basename "$deb")"
    # shellcheck disable=SC2016 # dpkg-query's fields
    in_target dpkg-query -W -f='${Package} ${Version} ${Architecture} ${Status}\n' tulvobash libqt6widgets6
}
step install install_in_target
[ "$ok" = 1 ] || exit 1
note "installed with apt on $arch's own Debian 12: $(grep -c ' install ok installed' "$out/install.log") of tulvobash and libqt6widgets6 installed, $(grep '^libqt6widgets6 ' "$out/install.log" | cut -d' ' -f2-3)"

# The installed game played as scripts/package-check plays it, on the bare X server, the
# driver and the X server ARCH's programs as well.
play_in_target() {
    in_target apt-get install -y --no-install-recommends python3 python3-pyatspi at-spi2-core \
        dbus-daemon xvfb xauth xdotool x11-utils imagemagick
    rm -rf "$target/root/tulvobash"
    mkdir -p "$target/root/tulvobash"
    cp -r tests "$target/root/tulvobash/"
    cp "$out/build/clips.txt" "$target/root/tulvobash/clips.txt"
    in_target sh -c 'cd /root/tulvobash && python3 tests/e2e/play_tulvobash.py /usr/games/tulvobash \
        --clips clips.txt --desktop bare --screens /root/screens --timeout 600 \
        --entry /usr/share/applications/example.tulvobash.TulvobashII.desktop'
    rm -rf "$out/screens"
    cp -r "$target/root/screens" "$out/screens"
}
step play play_in_target
[ "$ok" = 0 ] || note "played: /usr/games/tulvobash on $arch's own system, tests/e2e/play_tulvobash.py on a bare X server: a win, pause and continue with the About window, a loss to the countdown, a missing clip"
