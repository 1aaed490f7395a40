#!/usr/bin/env bash
# Installs the Debian packages the build, the tests, the package and the benchmarks need, only
# those missing. Needs root or sudo to install; --list prints the list and installs nothing.
set -euo pipefail

packages=(qt6-base-dev qt6-tools-dev qt6-l10n-tools libpcre2-dev libtag1-dev libsqlite3-dev cmake make g++ file
          libgtest-dev libbenchmark-dev desktop-file-utils
          appstream librsvg2-bin dpkg-dev man-db
          # the face the windows are laid out for, and one more the window tests may fall back to
          fonts-urw-base35
          fonts-dejavu-core
          # the font configuration start-up reads while the application object is made
          libfontconfig-dev
          # Qt's own catalogues: standard buttons and dialogs in the user's language
          qt6-translations-l10n
          # encoders the tag tests make their audio files with
          lame flac vorbis-tools opus-tools
          # the command line's checks and benchmark
          binutils rename mmv
          # the shells whose completions the tests run
          bash-completion zsh fish
          # the JSON example of the README, which a test runs
          jq
          # normal forms and transliteration of the case codes an, ad and aa
          libicu-dev
          # the date a photo was taken, from EXIF and XMP
          libexiv2-dev
          # the exiv2 program the date benchmark compares the first keystroke with
          exiv2)

if [ "${1:-}" = --list ]; then
    printf '%s\n' "${packages[@]}"
    exit 0
fi

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done

[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null; then
        echo "install-deps: these packages are missing: ${missing[*]}" >&2
        echo "install-deps: installing them needs root or sudo; as root, run:" >&2
        echo "    apt-get install --no-install-recommends ${missing[*]}" >&2
        exit 1
    fi
    sudo=(sudo)
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
