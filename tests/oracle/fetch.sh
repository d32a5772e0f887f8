#!/usr/bin/env bash
# Fetches the Debian packages whose modules the oracle tests read, checks every package and
# every module against sha256sums.txt and unpacks them.
#   fetch.sh <cache folder>
# A cache that already holds every file with the right sum is used as it is, without network.
# Packages are pinned to the versions the sums were taken from.
set -euo pipefail

aqui=$(cd "$(dirname "$0")" && pwd)
cache=${1:?usage: fetch.sh <cache folder>}
sumas=$aqui/sha256sums.txt
paquetes=(
  ballz-data=1.0.4-1.1
  bomberclone-data=0.11.9-7.1
  bugsquish=0.0.6-10
  circuslinux-data=1.0.3-34.1
  ironseed-data=0.3.6-5
  tecnoballz-data=0.93.1-10
  vor=0.5.8-1
)

falla() {
  echo "oracle fetch: ERROR: $*" >&2
  exit 1
}

# Packages may live in a folder shared with the other oracle fetches (VX_DEBS_DIR), so a package
# that two of them read is downloaded once; the sums name it as debs/<file> all the same.
mkdir -p "$cache/x"
if [ -n "${VX_DEBS_DIR:-}" ]; then
  mkdir -p "$VX_DEBS_DIR"
  if [ -d "$cache/debs" ] && [ ! -L "$cache/debs" ]; then
    mv -n "$cache/debs"/*.deb "$VX_DEBS_DIR"/ 2>/dev/null || true
    rm -rf "$cache/debs"
  fi
  ln -sfn "$VX_DEBS_DIR" "$cache/debs"
else
  mkdir -p "$cache/debs"
fi
cd "$cache"
# The folders outlive the build folder: another fetch, or another checkout's test run, may be
# filling them right now.
exec 9>"$cache/debs/.lock"
flock 9
if sha256sum --quiet --strict -c "$sumas" >/dev/null 2>&1; then
  echo "oracle fetch: every file is in $cache and checks out"
  exit 0
fi

for herramienta in apt-get dpkg-deb sha256sum; do
  command -v "$herramienta" >/dev/null || falla "$herramienta is not installed"
done

descarga() {
  (cd "$cache/debs/" && apt-get download -q "$@")
}

actualizado=0
for p in "${paquetes[@]}"; do
  nombre=${p%%=*}
  version=${p#*=}
  deb=$(grep -o "debs/${nombre}_${version}_[a-z0-9]*\.deb" "$sumas" | head -n1)
  [ -n "$deb" ] || falla "no sum for $nombre $version in $sumas"
  if [ -f "$deb" ] && grep " $deb\$" "$sumas" | sha256sum --quiet --strict -c - >/dev/null 2>&1; then
    continue
  fi
  rm -f "$deb"
  echo "oracle fetch: downloading $nombre $version"
  if ! descarga "$p"; then
    # A fresh machine may have no package lists yet; root can fetch them (CI runs as root).
    if [ "$actualizado" -eq 0 ] && [ "$(id -u)" -eq 0 ]; then
      actualizado=1
      apt-get update -q || falla "apt-get update failed: is the network reachable?"
      descarga "$p" || falla "cannot download $nombre $version: no network, or the version is gone from the archive"
    else
      falla "cannot download $nombre $version: no network, no package lists (run apt-get update), or the version is gone from the archive"
    fi
  fi
  [ -f "$deb" ] || falla "apt-get download did not produce $deb"
  grep " $deb\$" "$sumas" | sha256sum --quiet --strict -c - || falla "$deb does not match its committed sum"
done

for deb in debs/*.deb; do
  grep -q " $deb\$" "$sumas" || continue
  nombre=$(basename "$deb")
  nombre=${nombre%%_*}
  rm -rf "x/$nombre"
  dpkg-deb -x "$deb" "x/$nombre" || falla "cannot unpack $deb"
done

sha256sum --quiet --strict -c "$sumas" || falla "unpacked modules do not match their committed sums"
echo "oracle fetch: $(grep -c '  x/' "$sumas") modules ready in $cache"
