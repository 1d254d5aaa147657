#!/usr/bin/env bash
# Windowed start-up against ONScripter. Both engines get the same game: show one 800 x 600
# PNG for 10 ms, then end. Both run under one private Xvfb, timed by hyperfine; the script
# prints both medians and their ratio (target: Velmora at most 0.5 x ONScripter), the
# headless start-up to the boot scenario (target < 30 ms) and the peak memory of the
# windowed run (target < 64 MiB). It installs nothing: without onscripter, Xvfb, hyperfine
# or python3 (which draws the picture) it says what is missing and skips.
# With --renderers it times Velmora's windowed start-up with each renderer choice instead
# (ONScripter is not needed): the default, which turns a CPU rasteriser such as Xvfb's
# llvmpipe down for the software renderer, VELMORA_FORCE_GPU=1 and -fsr; the default minus
# -fsr is what that check costs. It then runs bench/render/gpu_detect_cost (when built) RUNS
# times and prints the median of each step of the check.
# Usage: bench/startup_vs_onscripter.sh [--renderers] BUILD_DIR [RUNS]
set -euo pipefail
renderers=0
if [ "${1:-}" = --renderers ]; then
  renderers=1
  shift
fi
build=${1:-build/bench}
runs=${2:-15}
exe="$build/velmora"
ratio_target=0.5
headless_target_ms=30
memory_target_kib=$((64 * 1024))

[ -x "$exe" ] || { echo "startup_vs_onscripter: $exe not found" >&2; exit 1; }
exe=$(cd "$(dirname "$exe")" && pwd)/$(basename "$exe")

# Debian installs ONScripter in /usr/games, which is not always on PATH.
onscripter=$(command -v onscripter || true)
[ -z "$onscripter" ] && [ -x /usr/games/onscripter ] && onscripter=/usr/games/onscripter
missing=()
[ -n "$onscripter" ] || [ "$renderers" = 1 ] || missing+=(onscripter)
command -v Xvfb >/dev/null || missing+=(Xvfb)
command -v hyperfine >/dev/null || missing+=(hyperfine)
command -v python3 >/dev/null || missing+=(python3)
if [ ${#missing[@]} -gt 0 ]; then
  echo "startup_vs_onscripter: skipped, not installed: ${missing[*]}"
  exit 0
fi
# ONScripter cannot start without a TrueType font.
font=$(fc-match -f '%{file}' sans 2>/dev/null || true)
[ -f "$font" ] || font=$(find /usr/share/fonts -name '*.tt[fc]' 2>/dev/null | head -n 1)
if [ ! -f "$font" ] && [ "$renderers" = 0 ]; then
  echo "startup_vs_onscripter: skipped, no TrueType font for ONScripter"
  exit 0
fi

# shellcheck source=bench/lib/scratch_xvfb.sh
. "$(dirname "$0")/lib/scratch_xvfb.sh"
export XDG_DATA_HOME="$scratch/data" HOME="$scratch/home"
mkdir -p "$HOME" "$XDG_DATA_HOME"

# The two games. The picture has content everywhere, so decoding it costs what a real
# background costs.
vel="$scratch/velmora"
ons="$scratch/onscripter"
mkdir -p "$vel" "$ons"
python3 - "$vel/startup.png" <<'EOF'
import struct, sys, zlib
w, h = 800, 600
rows = b"".join(
    b"\0" + bytes(v for x in range(w) for v in (x * 255 // (w - 1), y * 255 // (h - 1), (x * y) & 255))
    for y in range(h))
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
with open(sys.argv[1], "wb") as out:
    out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
              + chunk(b"IDAT", zlib.compress(rows, 6)) + chunk(b"IEND", b""))
EOF
cp "$vel/startup.png" "$ons/startup.png"
printf '[WINDOWS]\nWIDTH=800\nHEIGHT=600\nBOOT=main.iet\nCHARSET=UTF-8\nSAVEPATH=save\n' \
  >"$vel/system.ini"
cat >"$vel/main.iet" <<'EOF'
*start
[lyc id="bg" file="startup.png"]
[flip]
[lytween id="bg" param="alpha" from="255" to="255" time="10" sync="1"]
[exit]
EOF
printf ';mode800\r\n*define\r\ngame\r\n*start\r\nbg "startup.png",1\r\nwait 10\r\nend\r\n' \
  >"$ons/0.txt"

# One private X server for both. -noreset keeps it from starting over each time its last
# client leaves, which would otherwise be timed too.
start_private_xvfb startup_vs_onscripter

if [ "$renderers" = 1 ]; then
  here=$(cd "$(dirname "$0")" && pwd)
  "$here/render/gpu_startup_choices.sh" "$exe" "$vel" "$runs" "$scratch"
  exit 0
fi

velmora_cmd="'$exe' '$vel'"
onscripter_cmd="'$onscripter' --window -r '$ons' -f '$font'"
check_commands startup_vs_onscripter "$velmora_cmd" "$onscripter_cmd"

hyperfine -N --style none --warmup 3 --runs "$runs" --export-json "$scratch/windowed.json" \
  -n velmora "$velmora_cmd" -n onscripter "$onscripter_cmd" >/dev/null
hyperfine -N --style none --warmup 3 --runs "$runs" --export-json "$scratch/headless.json" \
  -n headless "'$exe' '$vel' -headless -frames 0" >/dev/null

median_ms() {
  python3 -c 'import json, sys
for r in json.load(open(sys.argv[1]))["results"]:
    if r["command"] == sys.argv[2]: print("%.1f" % (r["median"] * 1000))' "$1" "$2"
}
velmora_ms=$(median_ms "$scratch/windowed.json" velmora)
onscripter_ms=$(median_ms "$scratch/windowed.json" onscripter)
headless_ms=$(median_ms "$scratch/headless.json" headless)
ratio=$(python3 -c "print('%.2f' % ($velmora_ms / $onscripter_ms))")
verdict() { [ "$1" = 1 ] && echo met || echo missed; }

printf 'startup_vs_onscripter: windowed, median of %d: velmora %s ms, onscripter %s ms\n' \
  "$runs" "$velmora_ms" "$onscripter_ms"
printf 'startup_vs_onscripter: ratio %s (target <= %s): %s\n' "$ratio" "$ratio_target" \
  "$(verdict "$(python3 -c "print(int($ratio <= $ratio_target))")")"
printf 'startup_vs_onscripter: headless to the boot scenario, median %s ms (target < %d ms): %s\n' \
  "$headless_ms" "$headless_target_ms" \
  "$(verdict "$(python3 -c "print(int($headless_ms < $headless_target_ms))")")"
if [ -x /usr/bin/time ]; then
  /usr/bin/time -f '%M' -o "$scratch/peak" "$exe" "$vel" >/dev/null 2>&1
  peak_kib=$(tail -n 1 "$scratch/peak")
  printf 'startup_vs_onscripter: peak memory of the windowed run %d KiB (target < %d KiB): %s\n' \
    "$peak_kib" "$memory_target_kib" "$(verdict "$((peak_kib < memory_target_kib))")"
else
  echo "startup_vs_onscripter: peak memory skipped, GNU time (/usr/bin/time) not installed"
fi
