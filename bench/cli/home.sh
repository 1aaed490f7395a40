# Sourced by the bench scripts: bench_home DIR puts HOME and every XDG folder under DIR, so that
# no run writes the user's settings, journal or Trash.
bench_home() {
    export HOME=$1/home XDG_STATE_HOME=$1/state XDG_CONFIG_HOME=$1/config
    export XDG_DATA_HOME=$1/data XDG_CACHE_HOME=$1/cache XDG_RUNTIME_DIR=$1/runtime
    mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
    chmod 700 "$XDG_RUNTIME_DIR"
}
