#!/usr/bin/env bash
# Interpreter speed: a generated scenario of about 1,000,000 executed tags (assignments,
# conditions, calls and returns, no waits) run headless to its end. The time of a run
# that stops right after loading the scenario (-frames 0) is subtracted, so the figure
# is the interpretation alone; the whole run is shown as well.
# Usage: bench/interpreter.sh BUILD_DIR
set -euo pipefail
build=${1:-build/bench}
exe="$build/velmora"
target=2000000
[ -x "$exe" ] || { echo "interpreter: $exe not found" >&2; exit 1; }
game=$(mktemp -d)
trap 'rm -rf "$game"' EXIT
export XDG_DATA_HOME="$game"
printf '[WINDOWS]\nWIDTH=320\nHEIGHT=240\nCHARSET=UTF-8\n' >"$game/system.ini"

# Each block executes 10 tags: var; if (true), var and the jump over the else; call, the
# callee's var and return; var; if (false, jumps past its block); var.
blocks=100000
{
  for ((i = 0; i < blocks; i++)); do
    echo '[var name=f.a data=$f.a+1]'
    echo '[if estimate=$f.a>0]'
    echo '[var name=f.b data=$f.b+2]'
    echo '[else]'
    echo '[var name=f.never data=1]'
    echo '[/if]'
    echo '[call label=*sub]'
    echo '[var name=t.c data=$f.a*3]'
    echo '[if estimate=0]'
    echo '[var name=f.never data=1]'
    echo '[/if]'
    echo '[var name=f.e data=$f.e+1]'
  done
  echo '[exit]'
  echo '*sub'
  echo '[var name=f.d data=$f.d+f.a]'
  echo '[return]'
} >"$game/main.iet"
tags=$((blocks * 10 + 1))

now_us() { local t=${EPOCHREALTIME/./}; echo $((10#$t)); }
best_load=
best_run=
for run in 1 2 3; do
  start=$(now_us)
  "$exe" "$game" -headless -frames 0
  load=$(($(now_us) - start))
  start=$(now_us)
  "$exe" "$game" -headless -dumpvars "$game/vars.txt"
  whole=$(($(now_us) - start))
  if [ -z "$best_load" ] || [ "$load" -lt "$best_load" ]; then best_load=$load; fi
  if [ -z "$best_run" ] || [ "$whole" -lt "$best_run" ]; then best_run=$whole; fi
done
grep -qx 'f.a=100000' "$game/vars.txt" || { echo "interpreter: the scenario did not run to its end" >&2; exit 1; }
interp=$((best_run - best_load))
[ "$interp" -gt 0 ] || interp=1
rate=$((tags * 1000000 / interp))
printf 'interpreter: %d tags in %d.%03d ms (load %d.%03d ms, whole run %d.%03d ms): %d tags/s (target >= %d): %s\n' \
  "$tags" $((interp / 1000)) $((interp % 1000)) $((best_load / 1000)) $((best_load % 1000)) \
  $((best_run / 1000)) $((best_run % 1000)) "$rate" "$target" \
  "$([ "$rate" -ge "$target" ] && echo met || echo missed)"
