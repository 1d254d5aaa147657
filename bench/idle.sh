#!/usr/bin/env bash
# Idle cost: a game that only waits ([stop]) in a real window under Xvfb. The CPU time
# of the process is sampled over a few seconds of steady running (start-up excluded);
# the frame pacing sleeps, so it must stay under 2% of one core.
# Usage: bench/idle.sh BUILD_DIR [SECONDS]
set -euo pipefail
build=${1:-build/bench}
seconds=${2:-5}
exe="$build/velmora"
[ -x "$exe" ] || { echo "idle: $exe not found" >&2; exit 1; }
command -v xvfb-run >/dev/null || { echo "idle: skipped (xvfb-run is not installed)"; exit 0; }
game=$(mktemp -d)
trap 'rm -rf "$game"' EXIT
export XDG_DATA_HOME="$game"
printf '[WINDOWS]\nWIDTH=640\nHEIGHT=480\nCHARSET=UTF-8\n' >"$game/system.ini"
printf '[stop]\n' >"$game/main.iet"

frames=$(((seconds + 3) * 60))
xvfb-run -a "$exe" "$game" -frames "$frames" >/dev/null 2>&1 &
runner=$!
# The program is a child of xvfb-run; wait until it is there and running.
pid=
for _ in $(seq 50); do
  pid=$(pgrep -n -f "^$exe $game" || true)
  [ -n "$pid" ] && break
  sleep 0.1
done
[ -n "$pid" ] || { echo "idle: the program did not start" >&2; wait "$runner" || true; exit 1; }
ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
sleep 1.5
before=$(ticks "$pid")
start=${EPOCHREALTIME/./}
sleep "$seconds"
after=$(ticks "$pid")
end=${EPOCHREALTIME/./}
wait "$runner" || true
hz=$(getconf CLK_TCK)
# CPU percent with two decimals: ticks -> microseconds over the elapsed microseconds.
used_us=$(((after - before) * 1000000 / hz))
elapsed_us=$((10#$end - 10#$start))
percent_x100=$((used_us * 10000 / elapsed_us))
printf 'idle: %d.%02d%% of one core while waiting (target < 2%%): %s\n' \
  $((percent_x100 / 100)) $((percent_x100 % 100)) \
  "$([ "$percent_x100" -lt 200 ] && echo met || echo missed)"
