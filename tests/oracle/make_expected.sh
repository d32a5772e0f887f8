#!/usr/bin/env bash
# Writes expected/<package>__<file>.txt: what openmpt123 reports about each oracle module
# (counts, title, and the instrument or sample names it shows as the message). Run by hand
# when the module list changes; the tests read the committed results, so neither CI nor a
# developer needs openmpt123 to run them.
#   make_expected.sh [cache folder]     (default: /tmp/vx-oracle-cache)
set -euo pipefail

aqui=$(cd "$(dirname "$0")" && pwd)
cache=${1:-/tmp/vx-oracle-cache}
command -v openmpt123 >/dev/null || { echo "openmpt123 is not installed (apt-get install openmpt123)" >&2; exit 1; }

bash "$aqui/fetch.sh" "$cache"
rm -f "$aqui"/expected/*.txt
mkdir -p "$aqui/expected"
grep '  x/' "$aqui/sha256sums.txt" | while read -r _ ruta; do
  paquete=$(echo "$ruta" | cut -d/ -f2)
  salida="$aqui/expected/${paquete}__$(basename "$ruta").txt"
  {
    echo "Module.....: $ruta"
    # From the file name on: the lines above it name the openmpt123 build.
    (cd "$cache/$(dirname "$ruta")" && openmpt123 --info --message "$(basename "$ruta")" 2>&1) |
      sed -n '/^Filename\.*:/,$p'
  } > "$salida"
done
echo "wrote $(ls "$aqui"/expected/*.txt | wc -l) expectation files"
