# Installing what a script needs from Debian's archive, sourced by the scripts. Only packages
# that are not installed yet are installed, without their recommendations, through sudo when
# not root. apt waits for another apt (an unattended upgrade) instead of failing.

# apt-get as root, never asking: sudo drops the caller's environment, so the frontend is set
# on the far side of it.
# dpkg's lock is waited for by apt itself; the package lists' lock, which an update takes, is
# not, so an update that meets another one tries again, for up to ten minutes.
apt_get() {
    local sudo=() tries=60 out
    [ "$(id -u)" = 0 ] || sudo=(sudo)
    local apt=("${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 "$@")
    [ "${1:-}" = update ] || {
        "${apt[@]}"
        return
    }
    until out=$("${apt[@]}" 2>&1); do
        tries=$((tries - 1))
        if [ "$tries" = 0 ] || [[ $out != *"Could not get lock /var/lib/apt/lists/lock"* ]]; then
            printf '%s\n' "$out" >&2
            return 1
        fi
        echo "apt-get update: another apt holds the package lists; trying again in 10 s"
        sleep 10
    done
    printf '%s\n' "$out"
}

# apt_install_missing PACKAGE...
apt_install_missing() {
    local p missing=()
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
    done
    [ ${#missing[@]} -gt 0 ] || return 0
    echo "Installing: ${missing[*]}"
    apt_get update
    apt_get install -y --no-install-recommends "${missing[@]}"
}

# apt_install_build_deps SOURCE_DIR [ARCH]: what building the Debian source package in
# SOURCE_DIR needs, as its debian/control names it; with ARCH, what building it for ARCH on this
# machine needs (ARCH added to dpkg, its cross compiler).
apt_install_build_deps() {
    local dir for_arch=()
    dir=$(realpath "$1")
    [ -z "${2:-}" ] || for_arch=(-a "$2")
    apt_install_missing dpkg-dev
    (cd "$dir" && dpkg-checkbuilddeps "${for_arch[@]}" 2>/dev/null) && return 0
    echo "Installing the build dependencies of $dir/debian/control${2:+ for $2}"
    apt_get update
    apt_get build-dep -y --no-install-recommends "${for_arch[@]}" "$dir"
}
