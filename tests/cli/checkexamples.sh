#!/usr/bin/env bash
# Runs the README's examples of presets, maps, edited names and JSON over a scratch tree, checks
# what they print and leave on disk, and that the man page shows the same command lines.
#   checkexamples.sh QUILLET_CLI README MAN_PAGE
set -uo pipefail
cli=$(realpath "$1") readme=$(realpath "$2") man_page=$(realpath "$3")
export LANG=C.UTF-8 LC_ALL=C.UTF-8 TERM=dumb NO_COLOR=1
. "$(dirname "$0")/scratchhome.sh"
unset VISUAL
# The user's editor, scripted: renames IMG_2 in the file it is given.
printf '#!/bin/sh\nsed -i "s/^IMG_2/holiday/" "$1"\n' >"$scratch/bin/editor"
chmod +x "$scratch/bin/editor"
export EDITOR=$scratch/bin/editor
command -v jq >/dev/null || { echo "FAIL: jq is not installed"; exit 1; }

# The block after the marker, up to its closing fence.
examples=$(awk '/<!-- The block below is run by tests\/cli\/checkexamples.sh. -->/ { on = 1; next }
               on && /^```sh$/ { inside = 1; next }
               inside && /^```$/ { exit }
               inside { print }' "$readme")
[[ $(grep -c '^quillet-cli\|| quillet-cli' <<<"$examples") -ge 5 ]] ||
    { echo "FAIL: no examples found in $readme"; exit 1; }

cd "$scratch/work"
mkdir album photos scans trips trips/a trips/b
for f in album/'b side.mp3' album/'a side.mp3' a.txt b.txt photos/IMG_1.JPG photos/img_1.jpg \
    photos/IMG_2.JPG scans/scan10.png scans/scan2.png trips/a/x trips/a/y trips/b/z; do
    printf '%s' "$f" >"$f"
done
out=$(bash -e -c "$examples" 2>"$scratch/err")
status=$?
[[ $status -eq 0 ]] || fail "the examples exit with $status: $(cat "$scratch/err")"

disk=$(find . -type f -printf '%p=' -exec cat {} \; -printf '\n' | sort)
expected=$(printf '%s\n' \
    './1_a side.mp3=album/a side.mp3' './2_b side.mp3=album/b side.mp3' \
    './a.txt=b.txt' './b.txt=a.txt' \
    './photos/IMG_1.JPG=photos/IMG_1.JPG' './photos/holiday.JPG=photos/IMG_2.JPG' \
    './photos/img_1.jpg=photos/img_1.jpg' | sed 's|^\./\([12]_\)|./album/\1|'
    printf '%s\n' './scans/1_scan2.png=scans/scan2.png' './scans/2_scan10.png=scans/scan10.png' \
        './trips/a/0_x=trips/a/x' './trips/a/1_y=trips/a/y' './trips/b/0_z=trips/b/z')
expected=$(sort <<<"$expected")
[[ $disk == "$expected" ]] || fail "the disk afterwards:"$'\n'"$disk"$'\n'"expected:"$'\n'"$expected"
grep -qxF $'Album tracks\tn(1)<_>*' <<<"$out" || fail "--list-presets printed: $out"
grep -qxF 'photos/IMG_1.JPG: kept-name' <<<"$out" || fail "the JSON example printed: $out"

# The man page shows each command line of the block, in its own markup.
shown=$(sed -e 's/\\e/\\/g' -e 's/\\-/-/g' "$man_page")
while IFS= read -r line; do
    [[ -z $line || $line == \#* ]] && continue
    grep -qxF "$line" <<<"$shown" || fail "the man page lacks the example: $line"
done <<<"$examples"

[[ $failures -eq 0 ]] && echo "the examples do what they say"
exit $((failures > 0))
