#!/usr/bin/env bash
# The Debian package of a release upgrades cleanly to a later one, as a maintainer tries it
# before publishing:
#   upgrade-debian.sh RELEASE_DIR [WORK]     (default WORK: build/upgrade)
# builds the package of a later version (a copy of the tree with its version raised,
# tests/release/raise-version) and, on a fresh Debian system of this release
# (scripts/debian-chroot), installs the release's package with apt, then the later one over it:
# the later version must be installed, its every file in place, and no file of the earlier
# one left that the later one does not have; then it purges it and nothing of the game is left.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
release=$(realpath "${1:?usage: upgrade-debian.sh RELEASE_DIR [WORK]}")
work=$(realpath -m "${2:-build/upgrade}")
arch=$(dpkg --print-architecture)

old=$(find "$release" -maxdepth 1 -name "tulvobash_*_$arch.deb" -print -quit)
[ -n "$old" ] || { echo "upgrade-debian: no tulvobash_*_$arch.deb in $release" >&2; exit 1; }
version=$(dpkg-deb --field "$old" Version)
later=${version%.*}.$((${version##*.} + 1))

rm -rf "$work"
mkdir -p "$work/tree"
git archive HEAD | tar -x -C "$work/tree"
tests/release/raise-version "$work/tree" "$later" "$(date -u +%Y-%m-%d)"
(cd "$work/tree" && git init -q && git add -A && scripts/package "$work/package" >/dev/null)
new=$work/package/tulvobash_${later}_$arch.deb
[ -f "$new" ] || { echo "upgrade-debian: the later version's package was not built" >&2; exit 1; }
cp "$old" "$work/old.deb"
cp "$new" "$work/new.deb"
dpkg-deb -c "$work/old.deb" | awk '{print $6}' | sed 's|^\./|/|; s|/$||' | sort >"$work/old.files"
dpkg-deb -c "$work/new.deb" | awk '{print $6}' | sed 's|^\./|/|; s|/$||' | sort >"$work/new.files"

cat >"$work/upgrade.sh" <<SCRIPT
set -eu
export DEBIAN_FRONTEND=noninteractive
apt-get -q update
apt-get -q install -y $work/old.deb
[ "\$(dpkg-query -W -f='\${Version}' tulvobash)" = "$version" ]
apt-get -q install -y $work/new.deb
[ "\$(dpkg-query -W -f='\${Version}' tulvobash)" = "$later" ] || { echo "upgrade: $later is not installed"; exit 1; }
missing=\$(while read -r f; do [ -z "\$f" ] || [ -e "\$f" ] || echo "\$f"; done <$work/new.files)
[ -z "\$missing" ] || { echo "upgrade: files of $later missing: \$missing"; exit 1; }
stale=\$(comm -23 $work/old.files $work/new.files | while read -r f; do [ -z "\$f" ] || [ ! -e "\$f" ] || echo "\$f"; done)
[ -z "\$stale" ] || { echo "upgrade: files of $version left: \$stale"; exit 1; }
dpkg --audit
apt-get -q purge -y tulvobash
! dpkg-query -W -f='\${Status}' tulvobash 2>/dev/null | grep -q installed
left=\$(while read -r f; do case "\$f" in /usr/games/*|/usr/share/games/tulvobash*|/usr/share/doc/tulvobash*) [ ! -e "\$f" ] || echo "\$f";; esac; done <$work/new.files)
[ -z "\$left" ] || { echo "upgrade: left after purge: \$left"; exit 1; }
echo "upgrade: $version, then $later over it with apt, then purged: clean"
SCRIPT
codename=$(sed -n 's/^VERSION_CODENAME=//p' /etc/os-release)
scripts/debian-chroot --bind "$work" "$codename" sh "$work/upgrade.sh"
