#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine and builds the tracker.
#   build.sh run   install what the program needs, build it and start the tracker
#   build.sh test  install what the tests need, build everything and run the whole suite
#   build.sh windows  install the cross compilers and wine, build the Windows program into
#                     build-win/ and lay it out in build-win/dist/ as a user receives it
set -euo pipefail
cd "$(dirname "$0")"

mode=${1:-}
run_packages=(g++ cmake make pkg-config libsdl1.2-dev)
# ImageMagick makes reference pictures and reads screenshots; openmpt123 cross-checks the modules
# we write; the module and WAV oracles fetch Debian packages with apt-get download at test time;
# Xvfb and xdotool run the real program on a virtual X server and drive it.
test_packages=("${run_packages[@]}" googletest libgtest-dev imagemagick openmpt123 xvfb xdotool)

# The Windows deliverables are 32-bit; the Windows tests are 64-bit programs, which wine runs on
# any x86-64 kernel. The generators of the default files are built for this machine. The
# end-to-end tests measure the disk writer's output with python3.
windows_packages=("${run_packages[@]}" g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix googletest wine wine64 xvfb python3)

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

# True when this kernel starts 32-bit x86 programs (wine32 needs that; some virtual machines'
# kernels refuse them with "Exec format error").
can_run_i386() {
  local d
  d=$(mktemp -d)
  printf '%s\n' 'void _start(void) { __asm__ volatile("movl $1, %%eax\n\txorl %%ebx, %%ebx\n\tint $0x80" ::: "eax", "ebx"); }' >"$d/p.c"
  local ok=1
  if gcc -m32 -ffreestanding -nostdlib -static -o "$d/p" "$d/p.c" 2>/dev/null && "$d/p" 2>/dev/null; then ok=0; fi
  rm -rf "$d"
  return $ok
}

# Cross compilers and wine. wine32 (from the i386 architecture) only where the kernel can run it:
# elsewhere it cannot start and would take over the "wine" command from wine64.
install_windows_packages() {
  install_packages "${windows_packages[@]}"
  if can_run_i386; then
    if ! dpkg --print-foreign-architectures | grep -qx i386; then
      as_root dpkg --add-architecture i386
      as_root env DEBIAN_FRONTEND=noninteractive apt-get update -q
    fi
    install_packages wine32:i386
  else
    echo "This kernel does not run 32-bit programs: wine32 left out; the Windows tests are 64-bit."
  fi
}

# The Windows deliverables (32-bit) and, laid out as a user receives them, build-win/dist/.
windows_build() {
  local preset=$1
  shift
  cmake --preset "$preset" "$@"
  cmake --build --preset "$preset" -j"$jobs"
  rm -rf build-win/dist
  cmake --install build-win --prefix build-win/dist
}

# The Windows tests under wine: the private prefix in the build tree, one wineserver for the whole
# run, an 800 x 600 X server for the tests that open windows, and a HOME whose ALSA default device
# writes to /dev/null for the tests that play sound.
windows_tests_build() {
  local host_tools=()
  # The Linux test build has built the generators of the default files already.
  if [ -x build-tests/assets/vx_genpacks ] && [ -x build-tests/assets/vx_genconfig ]; then
    host_tools=(-DVX_HOST_TOOLS_DIR="$PWD/build-tests/assets")
  fi
  windows_build windows-tests "${host_tools[@]}"
}
windows_tests_run() {
  local home=$PWD/build-win/home
  mkdir -p "$home"
  printf 'pcm.!default {\n  type file\n  slave.pcm "null"\n  file "/dev/null"\n  format "raw"\n}\n' >"$home/.asoundrc"
  export VX_WINEPREFIX=$PWD/build-win/wineprefix
  cmake/wine-run.sh --prefix
  local wineserver=/usr/lib/wine/wineserver64
  [ -x "$wineserver" ] || wineserver=wineserver
  local displayfile=build-win/xvfb.display
  Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3>"$displayfile" >/dev/null 2>&1 &
  local xvfb=$!
  for _ in $(seq 50); do [ -s "$displayfile" ] && break; sleep 0.1; done
  local status=0
  (
    export HOME=$home WINEPREFIX=$VX_WINEPREFIX DISPLAY=:$(cat "$displayfile")
    "$wineserver" -p </dev/null >/dev/null 2>&1
    trap '"$wineserver" -k || true' EXIT
    # Wine's own services start with the first program and stay with the server: start them
    # here, away from the output that ctest reads.
    cmake/wine-run.sh cmd.exe /c exit </dev/null >/dev/null 2>&1 || true
    ctest --test-dir build-win -j"$jobs" --output-on-failure | tee build-win/ctest.log
    exit "${PIPESTATUS[0]}"
  ) || status=$?
  kill "$xvfb" 2>/dev/null || true
  wait "$xvfb" 2>/dev/null || true
  return $status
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
    stage "install windows" install_windows_packages
    stage "build windows" windows_tests_build
    stage "suite windows" windows_tests_run
    trap - EXIT
    print_stage_times
    # CTest lists the skipped tests after its summary; end the run with the summary itself.
    grep -E "^[0-9]+% tests passed" build-tests/ctest.log | tail -n 1
    ;;
  windows)
    install_windows_packages
    windows_build windows
    echo "The Windows program is in build-win/dist/"
    ;;
  *)
    echo "usage: $0 run|test|windows" >&2
    exit 2
    ;;
esac
