#!/usr/bin/env bash
# The part of scripts/cross-check that runs inside its fresh Debian 12 system (scripts/debian-chroot
# --binfmt), in the copy of the tree, as root of the system's own user namespace:
#   cross-inside.sh ARCH OUT [--package]
# Adds ARCH to the system, installs Debian's cross compiler and ARCH's Qt from multiarch, builds
# the tree for ARCH with warnings as errors, runs the unit tests of each layer under qemu-user
# (registered in the namespace's own binfmt_misc), and compares the committed clips' decoded
# pixels and the generator's files with what this machine's own build makes of them. With
# --package it also builds the Debian package for ARCH with dpkg-buildpackage -a, lints it, and
# installs and plays it (see cross-package.sh). Everything it leaves is in OUT/ARCH: the logs, and
# result.txt, a line a step, which scripts/cross-check prints.
# No set -e here: each step stops at its own first failure, and the others still run.
set -uo pipefail
arch=$1
out=$2/$1
package=${3:-}
export DEBIAN_FRONTEND=noninteractive
mkdir -p "$out"
: >"$out/result.txt"
start=$SECONDS
# step and note
source scripts/lib/cross-steps.sh

# qemu's names for Debian's architectures.
case "$arch" in
arm64) qemu=aarch64 ;;
armhf | armel) qemu=arm ;;
i386) qemu=i386 ;;
amd64) qemu=x86_64 ;;
ppc64el) qemu=ppc64le ;;
mips64el) qemu=mips64el ;;
mipsel) qemu=mipsel ;;
*) qemu=$arch ;;
esac

# The emulator from bookworm-backports: Debian 12's own qemu-user (7.2) refuses the clone that
# Qt's QProcess starts programs with (CLONE_PIDFD), so every test that starts one would fail
# under it, though the game itself is sound.
setup_system() {
    dpkg --add-architecture "$arch"
    echo "deb http://deb.debian.org/debian bookworm-backports main" >/etc/apt/sources.list.d/backports.list
    apt-get update
    apt-get install -y --no-install-recommends \
        crossbuild-essential-"$arch" cmake ninja-build g++ dpkg-dev file git imagemagick \
        qt6-base-dev qt6-svg-dev fonts-dejavu-core fonts-liberation2 qt6-translations-l10n \
        qt6-base-dev:"$arch" qt6-svg-dev:"$arch" libfontconfig-dev:"$arch" libxcb1-dev:"$arch"
    apt-get install -y --no-install-recommends -t bookworm-backports qemu-user-static
}
step system setup_system
[ "$ok" = 1 ] || exit 1
triplet=$(dpkg-architecture -a"$arch" -qDEB_HOST_GNU_TYPE 2>/dev/null)
cpu=$(dpkg-architecture -a"$arch" -qDEB_HOST_GNU_CPU 2>/dev/null)

# The kernel runs another architecture's programs through the emulator from now on, in this
# namespace only. An amd64 kernel runs i386's itself: qemu-user registers nothing for it, and
# only what CMake starts (the tests, the build's own programs) goes through qemu.
emulator=$(qemu-"$qemu"-static --version | head -n 1)
if [ -e "/usr/lib/binfmt.d/qemu-$qemu.conf" ]; then
    cat "/usr/lib/binfmt.d/qemu-$qemu.conf" >/proc/sys/fs/binfmt_misc/register
    note "runs $arch's programs through $emulator"
else
    note "runs $arch's tests through $emulator, the programs they start on this machine's processor"
fi

# The build runs programs it built (the fuzz seeds' writer), through the emulator CMake is given.
build=$out/build
configure() {
    rm -rf "$build"
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTULVO_WERROR=ON \
        -DCMAKE_SYSTEM_NAME=Linux -DCMAKE_SYSTEM_PROCESSOR="$cpu" \
        -DCMAKE_CXX_COMPILER="$triplet-g++" -DPKG_CONFIG_EXECUTABLE="/usr/bin/$triplet-pkg-config" \
        -DQT_HOST_PATH=/usr -DCMAKE_CROSSCOMPILING_EMULATOR="/usr/bin/qemu-$qemu-static"
    # On past a failure: the tests of what did build still tell something.
    cmake --build "$build" -j "$jobs" -- -k 0
}
step build configure
note "built: $(file -b "$build/app/tulvobash" | cut -d, -f1-2)"

# The unit tests of each layer, the committed assets' and the start-up's; the end-to-end ones
# need desktops of their own and are played apart.
layers=(game media platform ui assets app)
unit_tests() {
    local layer failed=0
    for layer in "${layers[@]}"; do
        ctest --test-dir "$build/tests/$layer" -j "$jobs" --output-on-failure || failed=1
    done
    return "$failed"
}
step tests unit_tests
note "unit tests: $(grep -E '^[0-9]+% tests passed' "$out/tests.log" |
    awk '{ total += $NF; failed += $4 } END { printf "%d of %d passed", total - failed, total }')"

# This machine's own build of the two tools the comparison needs.
reference=/root/reference
build_reference() {
    cmake -S . -B "$reference" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF
    cmake --build "$reference" -j "$jobs" --target aviinfo artgen
}
step reference build_reference

# Every frame of every committed clip, decoded on ARCH and here, written out as PNGs: their
# pixels' signatures (ImageMagick's, over the pixel values, whatever the PNG's bytes) must be
# the same, and so must what aviinfo says of each clip.
# frames TOOL DIR [CLIP...]: (default: the committed clips)
frames() {
    local tool=$1 dir=$2
    shift 2
    [ $# -gt 0 ] || set -- assets/avi/*.avi
    rm -rf "$dir"
    "$tool" --frames "$dir" "$@" >"$dir.txt"
    (cd "$dir" && identify -format '%f %wx%h %#\n' ./*.png) >"$dir.sums"
}
compare_frames() {
    frames "$reference/tools/aviinfo/aviinfo" /root/frames-amd64
    frames "$build/tools/aviinfo/aviinfo" "$out/frames"
    diff -u /root/frames-amd64.txt "$out/frames.txt"
    diff -u /root/frames-amd64.sums "$out/frames.sums"
    wc -l <"$out/frames.sums"
}
step pixels compare_frames
if [ "$ok" = 1 ]; then
    note "clip pixels: $(tail -n 1 "$out/pixels.log") frames of $(find assets/avi -name '*.avi' | wc -l) clips, every one the same as amd64's"
fi

# The generator run on ARCH: its files byte for byte as here. Qt's raster engine may draw a
# few pixels otherwise on another processor (its smooth scaling has a routine of its own for
# each); a clip whose bytes differ must then differ in its pixels too, or the clip writer wrote
# the same frames otherwise: that fails.
compare_artwork() {
    rm -rf /root/art-amd64 "$out/artwork"
    QT_QPA_PLATFORM=offscreen "$reference/tools/artgen/artgen" --out /root/art-amd64
    QT_QPA_PLATFORM=offscreen "$build/tools/artgen/artgen" --out "$out/artwork"
    local f all=0 same=0 drawn=()
    while IFS= read -r f; do
        all=$((all + 1))
        if cmp -s "/root/art-amd64/$f" "$out/artwork/$f"; then
            same=$((same + 1))
            continue
        fi
        drawn+=("$f")
        case "$f" in
        *.avi)
            frames "$reference/tools/aviinfo/aviinfo" /root/one-amd64 "/root/art-amd64/$f"
            frames "$reference/tools/aviinfo/aviinfo" /root/one-arch "$out/artwork/$f"
            if cmp -s /root/one-amd64.sums /root/one-arch.sums; then
                echo "$f: the same frames written to other bytes"
                return 1
            fi
            ;;
        esac
    done < <(cd /root/art-amd64 && find . -type f -printf '%P\n' | sort)
    [ "$same" = "$all" ] || echo "drawn otherwise: ${drawn[*]}"
    echo "$same of $all"
}
step artwork compare_artwork
if [ "$ok" = 1 ]; then
    note "generator: $(tail -n 1 "$out/artwork.log") files byte for byte as amd64's$(grep -h '^drawn otherwise' "$out/artwork.log" | sed 's/^/; /'), every clip written alike"
fi

if [ "$package" = --package ]; then
    bash scripts/lib/cross-package.sh "$arch" "$out"
fi
note "total: $((SECONDS - start)) s"
! grep -q FAILED "$out/result.txt"
