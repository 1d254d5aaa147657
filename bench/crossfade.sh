#!/usr/bin/env bash
# Crossfade cost: two full-screen 1280x720 pages of 8 translucent layers each, revealed by a
# long `trans`, run headless; reports milliseconds per frame (start-up subtracted).
# Usage: bench/crossfade.sh BUILD_DIR [FRAMES]
set -euo pipefail
build=${1:-build/bench}
frames=${2:-300}
exe="$build/velmora"
target_ms=6
[ -x "$exe" ] || { echo "crossfade: $exe not found" >&2; exit 1; }
game=$(mktemp -d)
trap 'rm -rf "$game"' EXIT
export XDG_DATA_HOME="$game"
printf '[WINDOWS]\nWIDTH=1280\nHEIGHT=720\nCHARSET=UTF-8\n' >"$game/system.ini"
{
  for i in 0 1 2 3 4 5 6 7; do
    printf '[lyc id=a%d width=1280 height=720 color=80%02x4020]\n' "$i" $((i * 30))
  done
  echo '[flip]'
  for i in 0 1 2 3 4 5 6 7; do
    printf '[lyc id=b%d width=1280 height=720 color=8020%02x40]\n' "$i" $((i * 30))
  done
  echo '[trans type=1 time=600000]'
  echo '[stop]'
} >"$game/main.iet"

now_us() { local t=${EPOCHREALTIME/./}; echo $((10#$t)); }
run_ms() {
  local best=
  for _ in 1 2 3; do
    local start end
    start=$(now_us)
    "$exe" "$game" -headless -frames "$1" >/dev/null 2>&1
    end=$(now_us)
    local elapsed=$((end - start))
    if [ -z "$best" ] || [ "$elapsed" -lt "$best" ]; then best=$elapsed; fi
  done
  echo "$best"
}
base=$(run_ms 2)
full=$(run_ms $((frames + 2)))
per_frame_us=$(((full - base) / frames))
verdict=missed
[ "$per_frame_us" -lt $((target_ms * 1000)) ] && verdict=met
printf 'crossfade: %d frames of two 8-layer pages, %d.%03d ms per frame (target < %d ms): %s\n' \
  "$frames" $((per_frame_us / 1000)) $((per_frame_us % 1000)) "$target_ms" "$verdict"
