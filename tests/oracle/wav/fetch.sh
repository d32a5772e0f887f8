#!/usr/bin/env bash
# Fetches the Debian packages listed in SHA256SUMS beside this script, checks every one against
# its sum and unpacks it, for the oracle tests.
#   fetch.sh <folder>     packages go to <folder>/debs (or $VX_DEBS_DIR), their files to
#                         <folder>/x/<package>/
# Packages already fetched and still matching their sums are not fetched again.
set -euo pipefail

aqui=$(cd "$(dirname "$0")" && pwd)
destino=${1:?usage: fetch.sh <folder>}
# Packages may live in a folder shared with the other oracle fetches (VX_DEBS_DIR), so a package
# that two of them read is downloaded once.
debs=${VX_DEBS_DIR:-$destino/debs}
mkdir -p "$debs" "$destino/x"
cd "$debs"
# The folders outlive the build folder: another fetch, or another checkout's test run, may be
# filling them right now.
exec 9>"$debs/.lock"
flock 9

actualizado=0
while read -r suma deb; do
  case "$suma" in ''|'#'*) continue ;; esac
  paquete=${deb%%_*}
  version=${deb#*_}
  version=${version%_*}
  version=${version//%3a/:}
  if [ ! -f "$deb" ] || ! echo "$suma  $deb" | sha256sum -c --quiet - >/dev/null 2>&1; then
    rm -f "$deb"
    if ! apt-get download -q "$paquete=$version" >/dev/null 2>&1; then
      # A machine whose package lists are old or missing: refresh them once and retry.
      if [ "$actualizado" = 0 ]; then
        apt-get update -q >/dev/null 2>&1 || true
        actualizado=1
      fi
      apt-get download -q "$paquete=$version"
    fi
  fi
  if ! echo "$suma  $deb" | sha256sum -c --quiet -; then
    echo "fetch.sh: $deb does not match its SHA-256 sum" >&2
    exit 1
  fi
  if [ ! -d "$destino/x/$paquete" ]; then
    rm -rf "$destino/x/$paquete.tmp"
    dpkg-deb -x "$deb" "$destino/x/$paquete.tmp"
    mv "$destino/x/$paquete.tmp" "$destino/x/$paquete"
  fi
done < "$aqui/SHA256SUMS"
echo "fetch.sh: packages ready in $destino"
