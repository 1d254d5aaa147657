#!/usr/bin/env bash
# Text under control skip: a generated game of 5,000 dialogue lines (Japanese and ASCII
# mixed, about 40 characters each, a click wait after each line, a counter added to per
# line and a condition every 10 lines) runs headless to its end with Ctrl held from the
# first frame by the input script. Every line is laid out in the message layer (pages of
# four lines) and frames are drawn as the game yields. Prints the best of three runs
# (target < 0.3 s) and the peak memory (target < 64 MiB). When Debian's onscripter, Xvfb
# and xdotool are installed, the same game for ONScripter is timed in the same run with
# Ctrl held (its skip), with the ratio; otherwise that part is skipped with a message.
# Usage: bench/text_skip.sh BUILD_DIR
set -euo pipefail
build=${1:-build/bench}
exe="$build/velmora"
lines=5000
target_ms=300
memory_target_kib=$((64 * 1024))
[ -x "$exe" ] || { echo "text_skip: $exe not found" >&2; exit 1; }
exe=$(cd "$(dirname "$exe")" && pwd)/$(basename "$exe")
# shellcheck source=bench/lib/scratch_xvfb.sh
. "$(dirname "$0")/lib/scratch_xvfb.sh"
export XDG_DATA_HOME="$scratch/data"
game="$scratch/velmora"
mkdir -p "$game" "$XDG_DATA_HOME"
printf '[WINDOWS]\nWIDTH=640\nHEIGHT=480\nCHARSET=UTF-8\n' >"$game/system.ini"

# The dialogue: about 16 Japanese characters and 20 ASCII ones per line, varied by the
# line number so that no two neighbouring lines are the same.
japanese=(吾輩は猫である。 名前はまだ無い。 どこで生れたか、 とんと見当がつかぬ。 何でも薄暗い所で、
  ニャーニャー泣いて いた事だけは 記憶している。 吾輩はここで 始めて人間を見た。)
line_text() {
  local i=$1
  printf '%s%s Line %05d skip test' "${japanese[$((i % 10))]}" "${japanese[$(((i + 3) % 10))]}" \
    "$i"
}
{
  echo '[fontdefault face=IPAexGothic size=20 left=20 top=300 width=600 height=170][fontinit]'
  for ((i = 1; i <= lines; i++)); do
    echo "$(line_text "$i")[@]"
    echo '[var name=f.count data=$f.count+1]'
    if ((i % 10 == 0)); then
      echo "[if estimate=\$f.count==$i][var name=f.tens data=\$f.tens+1][/if]"
    fi
    if ((i % 4 == 0)); then echo '[rp]'; else echo '[rt]'; fi
  done
  echo '[exit]'
} >"$game/main.iet"
echo '0 keydown 17' >"$scratch/input.txt"

now_us() { local t=${EPOCHREALTIME/./}; echo $((10#$t)); }
best=
for run in 1 2 3; do
  start=$(now_us)
  "$exe" "$game" -headless -input "$scratch/input.txt" -dumpvars "$scratch/vars.txt"
  took=$(($(now_us) - start))
  if [ -z "$best" ] || [ "$took" -lt "$best" ]; then best=$took; fi
done
if ! grep -qx "f.count=$lines" "$scratch/vars.txt" || ! grep -qx "f.tens=$((lines / 10))" "$scratch/vars.txt"; then
  echo "text_skip: the game did not run to its end" >&2
  exit 1
fi
printf 'text_skip: %d lines under control skip in %d.%03d ms, best of 3 (target < %d ms): %s\n' \
  "$lines" $((best / 1000)) $((best % 1000)) "$target_ms" \
  "$([ $((best / 1000)) -lt "$target_ms" ] && echo met || echo missed)"
if [ -x /usr/bin/time ]; then
  /usr/bin/time -f '%M' -o "$scratch/peak" "$exe" "$game" -headless -input "$scratch/input.txt" \
    >/dev/null 2>&1
  peak_kib=$(tail -n 1 "$scratch/peak")
  printf 'text_skip: peak memory %d KiB (target < %d KiB): %s\n' "$peak_kib" \
    "$memory_target_kib" "$([ "$peak_kib" -lt "$memory_target_kib" ] && echo met || echo missed)"
else
  echo "text_skip: peak memory skipped, GNU time (/usr/bin/time) not installed"
fi

# ONScripter, when it is installed (Debian puts it in /usr/games): the same lines in its
# script language, skipped by holding Ctrl in a private X server.
onscripter=$(command -v onscripter || true)
[ -z "$onscripter" ] && [ -x /usr/games/onscripter ] && onscripter=/usr/games/onscripter
missing=()
[ -n "$onscripter" ] || missing+=(onscripter)
command -v Xvfb >/dev/null || missing+=(Xvfb)
command -v xdotool >/dev/null || missing+=(xdotool)
if [ ${#missing[@]} -gt 0 ]; then
  echo "text_skip: ONScripter comparison skipped, not installed: ${missing[*]}"
  exit 0
fi
font=$(fc-match -f '%{file}' IPAexGothic 2>/dev/null || true)
[ -f "$font" ] || { echo "text_skip: ONScripter comparison skipped, no Japanese TrueType font"; exit 0; }
ons="$scratch/onscripter"
mkdir -p "$ons"
{
  printf ';mode640\r\n*define\r\ngame\r\n*start\r\n'
  for ((i = 1; i <= lines; i++)); do
    printf '%s@\r\nadd %%0,1\r\n' "$(line_text "$i")"
    if ((i % 10 == 0)); then printf 'if %%0==%d add %%1,1\r\n' "$i"; fi
    if ((i % 4 == 0)); then printf '\\\r\n'; else printf 'br\r\n'; fi
  done
  printf 'end\r\n'
} >"$ons/0.txt"
start_private_xvfb text_skip
xdotool keydown ctrl
start=$(now_us)
"$onscripter" --window -r "$ons" -f "$font" >/dev/null 2>&1 || true
ons_us=$(($(now_us) - start))
xdotool keyup ctrl
printf 'text_skip: onscripter %d.%03d ms, ratio velmora/onscripter %s\n' $((ons_us / 1000)) \
  $((ons_us % 1000)) "$(awk -v a="$best" -v b="$ons_us" 'BEGIN { printf "%.2f", a / b }')"
