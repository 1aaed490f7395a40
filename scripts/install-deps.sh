#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, only those missing.
set -euo pipefail

packages=(qt6-base-dev qt6-tools-dev qt6-l10n-tools libpcre2-dev libtag1-dev libsqlite3-dev cmake make g++ file
          libgtest-dev libbenchmark-dev desktop-file-utils
          appstream librsvg2-bin dpkg-dev man-db
          fonts-urw-base35
          # encoders the tag tests make their audio files with
          lame flac vorbis-tools opus-tools
          # the command line's checks and benchmark
          binutils rename mmv)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done

[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=()
[ "$(id -u)" -ne 0 ] && sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
