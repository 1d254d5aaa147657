#!/usr/bin/env bash
# Start-up time: from process start to the boot scenario request, headless.
# `-frames 0` ends the run right after the boot scenario has been opened.
# Usage: bench/startup.sh BUILD_DIR [RUNS]
set -euo pipefail
build=${1:-build/bench}
runs=${2:-50}
here=$(cd "$(dirname "$0")" && pwd)
exe="$build/velmora"
demo="$here/../demo"
target_ms=30

[ -x "$exe" ] || { echo "startup: $exe not found" >&2; exit 1; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# Keep the demo's save folder out of the user's data folder.
export XDG_DATA_HOME="$scratch"

# Microseconds since the epoch, without starting a process.
now_us() { local t=${EPOCHREALTIME/./}; echo $((10#$t)); }

"$exe" "$demo" -headless -frames 0 || { echo "startup: the demo does not start" >&2; exit 1; }
total=0
best=
for ((i = 0; i < runs; i++)); do
  start=$(now_us)
  "$exe" "$demo" -headless -frames 0
  elapsed=$(( $(now_us) - start ))
  total=$((total + elapsed))
  if [ -z "$best" ] || [ "$elapsed" -lt "$best" ]; then best=$elapsed; fi
done
mean=$((total / runs))
ms() { printf '%d.%03d' $(($1 / 1000)) $(($1 % 1000)); }
printf 'startup: %d runs, mean %s ms, best %s ms (target < %d ms): %s\n' "$runs" \
  "$(ms "$mean")" "$(ms "$best")" "$target_ms" \
  "$([ "$mean" -lt $((target_ms * 1000)) ] && echo met || echo missed)"
