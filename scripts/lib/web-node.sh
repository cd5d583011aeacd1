# The browser tests' Node modules (puppeteer-core and what it needs), for the play test and the
# bench alike: installed from tests/web's lock file into OUTDIR/node, again only when the lock
# file changes. Prints the folder to give NODE_PATH.
web_node_modules() {
    local node_dir=$1/node
    mkdir -p "$node_dir"
    if ! cmp -s tests/web/package-lock.json "$node_dir/package-lock.json"; then
        rm -f "$node_dir/package-lock.json"
        cp tests/web/package.json "$node_dir/"
        cp tests/web/package-lock.json "$node_dir/package-lock.json.new"
        mv "$node_dir/package-lock.json.new" "$node_dir/package-lock.json"
        # The lock file stays only beside a complete install, so that a failed one is tried again.
        (cd "$node_dir" && npm ci --ignore-scripts --no-audit --no-fund >&2) || {
            rm -f "$node_dir/package-lock.json"
            return 1
        }
    fi
    echo "$node_dir/node_modules"
}
