#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine and builds the tracker.
#   build.sh run   install what the program needs, build it and start the tracker
#   build.sh test  install what the tests need, build everything and run the whole suite
set -euo pipefail
cd "$(dirname "$0")"

mode=${1:-}
run_packages=(g++ cmake make pkg-config libsdl1.2-dev)
# ImageMagick makes reference pictures and reads screenshots; openmpt123 cross-checks the modules
# we write; the module and WAV oracles fetch Debian packages with apt-get download at test time;
# Xvfb and xdotool run the real program on a virtual X server and drive it.
test_packages=("${run_packages[@]}" googletest libgtest-dev imagemagick openmpt123 xvfb xdotool)

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

install_packages() {
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    as_root env DEBIAN_FRONTEND=noninteractive apt-get update -q
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
  fi
}

jobs=$(nproc 2>/dev/null || echo 2)

# Wall time of each stage of the test command, printed at its end (also when a stage fails), so
# the cost of each build and suite stays in sight.
stage_names=()
stage_times=()
current_stage=""
stage() {
  current_stage=$1
  current_start=$SECONDS
  shift
  "$@"
  stage_names+=("$current_stage")
  stage_times+=($((SECONDS - current_start)))
  current_stage=""
}
print_stage_times() {
  if [ -n "$current_stage" ]; then
    stage_names+=("$current_stage (failed)")
    stage_times+=($((SECONDS - current_start)))
    current_stage=""
  fi
  [ ${#stage_names[@]} -gt 0 ] || return 0
  local i total=0
  echo "== wall time per stage"
  for i in "${!stage_names[@]}"; do
    printf '%-22s %4d:%02d\n' "${stage_names[$i]}" $((stage_times[i] / 60)) $((stage_times[i] % 60))
    total=$((total + stage_times[i]))
  done
  printf '%-22s %4d:%02d\n' "total" $((total / 60)) $((total % 60))
}

build_preset() {
  cmake --preset "$1"
  cmake --build --preset "$1" -j"$jobs"
}
run_suite() {
  ctest --preset "$1" -j"$jobs" | tee "build-$1/ctest.log"
  return "${PIPESTATUS[0]}"
}

case "$mode" in
  run)
    install_packages "${run_packages[@]}"
    cmake --preset release
    cmake --build --preset release -j"$jobs"
    # The program starts in the folder the build fills with its data pack, skin and settings.
    cd build/run && exec ./tracker-sdl
    ;;
  test)
    trap print_stage_times EXIT
    stage install install_packages "${test_packages[@]}"
    export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
    # The threaded engine tests under ThreadSanitizer, then everything under AddressSanitizer,
    # then the plain build whose summary closes the run.
    for preset in tsan asan tests; do
      echo "== $preset"
      stage "build $preset" build_preset "$preset"
      stage "suite $preset" run_suite "$preset"
    done
    trap - EXIT
    print_stage_times
    # CTest lists the skipped tests after its summary; end the run with the summary itself.
    grep -E "^[0-9]+% tests passed" build-tests/ctest.log | tail -n 1
    ;;
  *)
    echo "usage: $0 run|test" >&2
    exit 2
    ;;
esac
