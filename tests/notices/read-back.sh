# shellcheck shell=bash
# The notices of a bundle read back apart from their generator, sourced by planted.sh and
# release.sh:
#   notices_unnamed FOLDER NOTICES   prints each file of FOLDER, and each file inside its data
#                                    packages (PACKAGE.data:/path), that NOTICES does not name
#   notices_missing_texts FOLDER NOTICES   prints each LICENSES/*.txt that NOTICES points to and
#                                    FOLDER lacks (or holds empty)
notices_unnamed() {
    local folder=$1 notices=$2 f
    while IFS= read -r f; do
        grep -qF -- "$f" "$notices" 2>/dev/null || echo "$f"
    done < <(
        cd "$folder" || exit 1
        find . -type f ! -name THIRD-PARTY-NOTICES.txt ! -path './LICENSES/*' | sed 's|^\./||'
        for package in *.data; do
            [ -f "$package" ] || continue
            grep -o '"filename": *"[^"]*"' "${package%.data}-data.js" | sed "s|^\"filename\": *\"|$package:|; s|\"\$||"
        done
    )
}

notices_missing_texts() {
    local folder=$1 notices=$2 l
    grep -o 'LICENSES/[^ ,]*\.txt' "$notices" 2>/dev/null | sort -u | while read -r l; do
        [ -s "$folder/$l" ] || echo "$l"
    done
}
