#!/usr/bin/env bash
# Runs the README's date examples over two photos made here, checks each command line's output
# (the lines after it in the block) and the disk afterwards, and that the man pages show them.
#   checkdateexamples.sh QUILLET_CLI MAKEPHOTO README CLI_MAN_PAGE WINDOW_MAN_PAGE
set -uo pipefail
cli=$(realpath "$1") makephoto=$(realpath "$2") readme=$(realpath "$3")
cli_man=$(realpath "$4") window_man=$(realpath "$5")
export LANG=C.UTF-8 LC_ALL=C.UTF-8 LANGUAGE= TERM=dumb NO_COLOR=1 TZ=UTC
. "$(dirname "$0")/scratchhome.sh"
mkdir -p "$scratch/work/photos"

examples=$(awk '/<!-- The block below is run by tests\/cli\/checkdateexamples.sh. -->/ { on = 1; next }
               on && /^```sh$/ { inside = 1; next }
               inside && /^```$/ { exit }
               inside { print }' "$readme")
[[ $(grep -c '^quillet-cli' <<<"$examples") -ge 2 ]] ||
    { echo "FAIL: no date examples found in $readme"; exit 1; }

cd "$scratch/work"
"$makephoto" photos/IMG_1.jpg '2023:06:01 09:08:07' && "$makephoto" photos/scan.jpg ||
    { echo "FAIL: makephoto"; exit 1; }
touch -d '2024-05-06 14:03:09 UTC' photos/IMG_1.jpg photos/scan.jpg

# Each command line with the output lines that follow it.
command='' expected=''
check() {
    [[ -z $command ]] && return
    local out
    out=$(bash -e -c "$command" 2>"$scratch/err") || fail "$command exits with $?: $(cat "$scratch/err")"
    [[ $out == "$expected" ]] || fail "$command printed:"$'\n'"$out"$'\n'"expected:"$'\n'"$expected"
}
while IFS= read -r line; do
    if [[ $line == quillet-cli* ]]; then
        check
        command=$line expected=''
    else
        expected+=${expected:+$'\n'}$line
    fi
done <<<"$examples"
check

disk=$(cd photos && ls)
[[ $disk == $'20240506-IMG_1.jpg\n20240506-scan.jpg' ]] || fail "the disk afterwards: $disk"

# The command line's man page shows each command line; the window's gives the same example.
shown=$(sed -e 's/\\e/\\/g' -e 's/\\-/-/g' "$cli_man")
while IFS= read -r line; do
    [[ $line == quillet-cli* ]] || continue
    grep -qxF "$line" <<<"$shown" || fail "the man page lacks the example: $line"
done <<<"$examples"
window=$(sed -e 's/\\-/-/g' -e 's/\\f[BIR]//g' "$window_man")
grep -qF 'E(%F)<_>* turns IMG_1.jpg, taken on 1 June 2023, into 2023-06-01_IMG_1.jpg' <<<"$window" ||
    fail "the window's man page lacks the example of E(%F)<_>*"
grep -qF '2023-06-01_IMG_1.jpg' <<<"$examples" || fail "the README no longer shows that name"
grep -qF 'no date taken: file date used' <<<"$window" || fail "the window's man page lacks the note"

[[ $failures -eq 0 ]] && echo "the date examples do what they say"
exit $((failures > 0))
