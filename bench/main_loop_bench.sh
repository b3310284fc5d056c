#!/usr/bin/env bash
# Runs the real main loop under a private Xvfb for a given time (default 60 s)
# with the CRT shader off, then on, on lavapipe with 2 threads, and prints the
# speed, the late frames and the CPU time per emulated second of each run.
#
#   bench/main_loop_bench.sh [seconds] [build folder]
#
# The ROMs come from $CORVINA_TESTDATA/roms (default ../shared/testdata).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
build=${2:-$root/build/release}
testdata=${CORVINA_TESTDATA:-$root/../shared/testdata}
bench=$build/bench/main_loop_bench
cmake --build "$build" --target main_loop_bench -j4 >/dev/null

work=$(mktemp -d)
xvfb_pid=
cleanup() {
  if [[ -n "$xvfb_pid" ]]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/home/.corvina/ROM" "$work/home/.config/corvina" "$work/run"
chmod 700 "$work/run"
cp "$testdata/roms/cpc6128fr.rom" "$work/home/.corvina/ROM/OS6128-AZERTY.rom"
cp "$testdata/roms/amsdos.rom" "$work/home/.corvina/ROM/AMSDOS.ROM"

Xvfb -displayfd 3 -screen 0 1920x1200x24 3>"$work/display" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do [[ -s "$work/display" ]] && break; sleep 0.1; done
display=":$(head -n1 "$work/display")"

for crt in false true; do
  cat > "$work/home/.config/corvina/config.toml" <<TOML
[drives]
drive_b = false

[debugger]
keyboard = false

[crt]
enabled_at_startup = $crt
TOML
  echo "== CRT shader $([[ $crt == true ]] && echo on || echo off), $seconds s"
  HOME="$work/home" DISPLAY="$display" XDG_RUNTIME_DIR="$work/run" LP_NUM_THREADS=2 \
    ${CORVINA_BENCH_PIN:-taskset -c 0,1} "$bench" "$seconds"
done
