#!/usr/bin/env bash
# Fetches the Debian package of Linux VST 2 plug-ins that the host's real-peer tests load,
# checks the package and the two plug-ins against sha256sums.txt and puts the plug-ins in x/.
#   fetch.sh <cache folder>
# A cache that already holds every file with the right sum is used as it is, without network.
set -euo pipefail

aqui=$(cd "$(dirname "$0")" && pwd)
cache=${1:?usage: fetch.sh <cache folder>}
sumas=$aqui/sha256sums.txt
paquete=dpf-plugins-vst=1.6+ds-2

falla() {
  echo "vst peers fetch: ERROR: $*" >&2
  exit 1
}

case "$(dpkg --print-architecture 2>/dev/null || echo none)" in
  amd64) ;;
  *) falla "the pinned plug-ins are amd64 builds" ;;
esac

mkdir -p "$cache/x"
if [ -n "${VX_DEBS_DIR:-}" ]; then
  mkdir -p "$VX_DEBS_DIR"
  ln -sfn "$VX_DEBS_DIR" "$cache/debs"
else
  mkdir -p "$cache/debs"
fi
cd "$cache"
exec 9>"$cache/debs/.lock"
flock 9
if sha256sum --quiet --strict -c "$sumas" >/dev/null 2>&1; then
  echo "vst peers fetch: every file is in $cache and checks out"
  exit 0
fi

for herramienta in apt-get dpkg-deb sha256sum; do
  command -v "$herramienta" >/dev/null || falla "$herramienta is not installed"
done

deb=$(grep -o 'debs/dpf-plugins-vst_[^ ]*\.deb' "$sumas")
if ! { [ -f "$deb" ] && grep " $deb\$" "$sumas" | sha256sum --quiet --strict -c - >/dev/null 2>&1; }; then
  rm -f "$deb"
  echo "vst peers fetch: downloading $paquete"
  if ! (cd debs && apt-get download -q "$paquete"); then
    if [ "$(id -u)" -eq 0 ]; then
      apt-get update -q || falla "apt-get update failed: is the network reachable?"
      (cd debs && apt-get download -q "$paquete") || falla "cannot download $paquete"
    else
      falla "cannot download $paquete: no network, no package lists (run apt-get update), or the version is gone"
    fi
  fi
  [ -f "$deb" ] || falla "apt-get download did not produce $deb"
  grep " $deb\$" "$sumas" | sha256sum --quiet --strict -c - || falla "$deb does not match its committed sum"
fi

tmp=$(mktemp -d "$cache/unpack.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
dpkg-deb -x "$deb" "$tmp" || falla "cannot unpack $deb"
for so in MaFreeverb-vst.so Kars-vst.so; do
  cp "$tmp/usr/lib/vst/$so" "x/$so" || falla "$so is not in $deb"
done
sha256sum --quiet --strict -c "$sumas" || falla "the unpacked plug-ins do not match their committed sums"
echo "vst peers fetch: plug-ins ready in $cache/x"
