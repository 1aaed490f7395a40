# Sourced by the command-line test scripts once `cli` is set: a scratch folder removed at the
# end, HOME and every XDG folder inside it, quillet-cli first on PATH, and fail() counting.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export HOME=$scratch/home XDG_CONFIG_HOME=$scratch/home/.config XDG_STATE_HOME=$scratch/home/.state
export XDG_DATA_HOME=$scratch/home/.local/share XDG_CACHE_HOME=$scratch/home/.cache
mkdir -p "$HOME" "$scratch/bin" "$scratch/work"
ln -s "$cli" "$scratch/bin/quillet-cli"
export PATH=$scratch/bin:$PATH
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
