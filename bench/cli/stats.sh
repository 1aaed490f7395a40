# Sourced by the bench/cli-*.sh scripts: median and spread of numbers, and a tool's lines.

# median, minimum and maximum of the numbers on stdin, in seconds
stats() { sort -g | awk '{v[NR]=$1} END {m=(NR%2)?v[(NR+1)/2]:(v[NR/2]+v[NR/2+1])/2;
    printf "median %8.4f s   min %8.4f   max %8.4f   (n=%d)\n", m, v[1], v[NR], NR}'; }

# report NAME WALL CPU: the wall and CPU seconds of one tool, each a space-separated list
report() {
    printf '  %-8s ' "$1"
    tr ' ' '\n' <<<"$2" | grep . | stats
    printf '  %-8s cpu ' ""
    tr ' ' '\n' <<<"$3" | grep . | stats
}
