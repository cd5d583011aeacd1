# shellcheck shell=bash source-path=SCRIPTDIR
# The source archive of a Qt that scripts/lib/qt-source.sh built, written beside the programs
# that ship it, so that anyone can rebuild the very Qt they hold.

# shellcheck source=qt-source.sh
source "$(dirname "${BASH_SOURCE[0]}")/qt-source.sh"

# qt_translations_source VERSION CODENAME DEST: Debian's source package qt6-translations VERSION
# (the .dsc and its tarballs) of the release CODENAME, into DEST. Fetched once with a private
# apt configuration, as qt_source_fetch does, and kept in the cache beside the Qt builds.
qt_translations_source() {
    local version=${1%+b[0-9]*} codename=$2 dest=$3
    local kept=${XDG_CACHE_HOME:-$HOME/.cache}/tulvobash/sources/qt6-translations_$version
    if [ ! -f "$kept/.complete" ]; then
        local work
        work=$(mktemp -d)
        mkdir -p "$work/apt/lists/partial" "$work/apt/parts" "$work/files"
        echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg]" \
            "http://deb.debian.org/debian $codename main" >"$work/apt/sources.list"
        local apt=(-o "Dir::Etc::SourceList=$work/apt/sources.list"
            -o "Dir::Etc::SourceParts=$work/apt/parts" -o "Dir::State::Lists=$work/apt/lists"
            -o "APT::Sandbox::User=root")
        if ! apt-get -q "${apt[@]}" update >&2 ||
            ! (cd "$work/files" && apt-get -q "${apt[@]}" source --download-only "qt6-translations=$version" >&2); then
            rm -rf "$work"
            echo "qt_translations_source: no source of qt6-translations $version in $codename" >&2
            return 1
        fi
        rm -rf "$kept"
        mkdir -p "$kept"
        cp "$work"/files/qt6-translations_* "$kept/"
        touch "$kept/.complete"
        rm -rf "$work"
    fi
    mkdir -p "$dest"
    cp "$kept"/qt6-translations_* "$dest/"
}

# qt_source_archive ROOT PREFIX RECIPE OUT.tar.xz TRANSLATIONS_VERSION GAME_SOURCE
# Writes the source of the Qt in PREFIX as one folder: Debian's source package, the recipe's
# files (scripts/RECIPE-qt.sh with its patches and this file), the configure line, Debian's
# source package of Qt's translations (TRANSLATIONS_VERSION of qt6-translations, whose Russian
# file the bundle ships), and a rebuild script with a README that names the game's own source
# archive (GAME_SOURCE, a file name), which holds the scripts the rebuild refers to. RECIPE
# (windows, web) names the recipe's functions
# qt_RECIPE_packages, qt_RECIPE_prefix and qt_RECIPE_build. The archive is made from the
# prefix's source/ folder alone, so the host need not be the Debian release the Qt was built on
# (the browser's Qt is built in a Debian 13 system). A prefix built before its recipe kept its
# source gets Debian's source of the host's Qt fetched again and the tree's recipe.
qt_source_archive() {
    local root=$1 prefix=$2 recipe=$3 out=$4 translations=$5 game_source=$6 name work dir file
    name=$(basename "$out" .tar.xz)
    work=$(mktemp -d)
    dir=$work/$name
    mkdir -p "$dir"
    if [ -d "$prefix/source/debian" ]; then
        cp -a "$prefix/source/." "$dir/"
    else
        # Only the host's own Qt version can be fetched again as what the prefix was built from.
        local host built
        host=$(dpkg-query -W -f='${Version}' qt6-base-dev-tools)
        built=$(sed -n 's/^set(PACKAGE_VERSION "\(.*\)")$/\1/p' "$prefix/lib/cmake/Qt6/Qt6ConfigVersionImpl.cmake")
        if [[ $host != "$built"+* ]]; then
            echo "qt_source_archive: $prefix holds Qt $built, kept no source, and this host's is $host" >&2
            rm -rf "$work"
            return 1
        fi
        qt_source_fetch "$host" "$dir/debian" "$work"
        for file in "scripts/$recipe-qt.sh" scripts/"$recipe"-qt*.patch scripts/lib/qt-source.sh; do
            [ -f "$root/$file" ] && install -D -m 644 "$root/$file" "$dir/$file"
        done
        echo "$(qt_source_release number) $(qt_source_release codename)" >"$dir/debian-release.txt"
    fi
    install -D -m 644 "$root/scripts/lib/apt.sh" "$dir/scripts/lib/apt.sh"
    basename "$prefix" >"$dir/prefix-name.txt"
    local release
    read -r -a release <"$dir/debian-release.txt"
    qt_translations_source "$translations" "${release[1]}" "$dir/translations" ||
        { rm -rf "$work"; return 1; }
    qt_source_rebuild_script "$recipe" "$game_source" "${release[@]}" >"$dir/rebuild"
    chmod 755 "$dir/rebuild"
    qt_source_readme "$recipe" "$name" "$game_source" "${release[@]}" >"$dir/README.txt"
    rm -f "$out"
    (cd "$work" && tar --sort=name --owner=0 --group=0 --numeric-owner --mtime=@0 -cf - "$name" |
        xz -0 -T 4 >"$out")
    rm -rf "$work"
}

# qt_source_rebuild_script RECIPE GAME_SOURCE NUMBER CODENAME: the archive's rebuild script, for
# the Debian release the Qt was built on (its compilers and Qt tools are that release's).
qt_source_rebuild_script() {
    local recipe=$1 game_source=$2 number=$3 codename=$4
    cat <<SCRIPT
#!/usr/bin/env bash
# Rebuilds this Qt from the source beside this script: ./rebuild PREFIX [JOBS]
# on Debian $number ($codename), where it was built. With TULVO_QT_CHECK_ONLY=1 it only compares
# the patched tree and the configure line with the ones recorded here.
set -euo pipefail
here=\$(cd "\$(dirname "\$0")" && pwd)
prefix=\$(realpath -m "\${1:?usage: rebuild PREFIX [JOBS]}")
jobs=\${2:-\$(nproc)}
if [ "\$(. /etc/os-release && echo "\$VERSION_CODENAME")" != $codename ]; then
    echo "rebuild: this Qt was built on Debian $number ($codename), with that release's compilers" \\
        "and Qt tools; run it on a Debian $number system, or in one made by the game's" \\
        "scripts/debian-chroot (in the game's source, $game_source, published beside this archive):" \\
        "scripts/debian-chroot --bind \$here --bind \$(dirname "\$prefix") $codename \$here/rebuild \$prefix" >&2
    exit 1
fi
source "\$here/scripts/lib/apt.sh"
source "\$here/scripts/$recipe-qt.sh"
apt_install_missing "\${qt_${recipe}_packages[@]}"
[ -d "\$here/debian" ] && export TULVO_QT_SOURCE=\$here/debian
[ -f "\$here/tree.sha256" ] && export TULVO_QT_EXPECT=\$here
same=\$(basename "\$(qt_${recipe}_prefix "\$here")")
if [ "\$same" = "\$(cat "\$here/prefix-name.txt")" ]; then
    echo "rebuild: recipe and host tools as for the shipped Qt (\$same)"
else
    echo "rebuild: the recipe, this host's Qt or its compiler differs from the shipped Qt's" \\
        "(\$same, not \$(cat "\$here/prefix-name.txt"))" >&2
fi
qt_${recipe}_build "\$here" "\$prefix" "\$jobs"
SCRIPT
}

qt_source_readme() {
    local recipe=$1 name=$2 game_source=$3 number=$4 codename=$5
    cat <<README
$name

The source of the Qt libraries shipped with Tulvobash II ($recipe build), as they were built:

  debian/           Debian's source package of qtbase (the .dsc, the upstream .orig tarball
                    and Debian's own .debian tarball), unpacked by dpkg-source -x
  scripts/          the recipe: scripts/$recipe-qt.sh (its configure options, its patches,
                    scripts/$recipe-qt*.patch, applied in order after Debian's own) and
                    scripts/lib/qt-source.sh (fetch, patch, configure, build, install)
  cmake/            the toolchain file, where the recipe uses one
  configure.txt     the configure command as it was run, one argument a line (@ROOT@ is
                    this folder, @PREFIX@ the installation folder), and
  tree.sha256       a hash of the patched source tree, where the recipe recorded them
  debian-release.txt  the Debian release it was built on
  prefix-name.txt   the name of the build's cache folder, which carries a hash of the
                    recipe and of the host's Qt tools and compiler versions
  translations/     Debian's source package of Qt's translations (qt6-translations: the .dsc
                    and its tarballs); the bundle's translations/qtbase_ru.qm (Windows) or
                    qt/translations/qtbase_ru.qm (browser) is compiled from its qtbase_ru.ts
                    with Qt's lrelease, as Debian's package builds it

The game itself, with every script named here (scripts/debian-chroot among them), is the
game's own source archive $game_source, published beside this one.

To rebuild on Debian $number ($codename), the release it was built on (as root, or with sudo for
the packages it installs; on another system, in a Debian $number system such as the one the
game's scripts/debian-chroot $codename makes, from $game_source):

  ./rebuild /path/to/prefix [JOBS]

It unpacks Debian's source from debian/ (a recipe that does not build through
scripts/lib/qt-source.sh fetches the same version again with apt-get source), applies the
patches, checks that the patched tree and the configure line are the ones recorded here, and
builds and installs Qt into the prefix.
TULVO_QT_CHECK_ONLY=1 ./rebuild /tmp/qt stops after that check. Qt is licensed under the LGPL
3.0 (Windows) or the GPL 3.0 (browser); see the notices beside the program.
README
}
