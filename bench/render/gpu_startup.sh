#!/usr/bin/env bash
# Windowed start-up with each renderer choice, under one private Xvfb (where OpenGL is Mesa's
# llvmpipe): the default (which turns llvmpipe down for the software renderer),
# VELMORA_FORCE_GPU=1 (the GPU renderer on llvmpipe) and -fsr (software without asking
# OpenGL at all). The default minus -fsr is what the check for a CPU rasteriser costs: an
# OpenGL window and context, and reading GL_RENDERER. The game shows one 800 x 600 PNG for
# 10 ms and ends. Needs Xvfb, hyperfine and python3; says what is missing and skips.
# It then runs bench/render/gpu_detect_cost (when built) RUNS times and prints the median of
# each step of that check.
# Usage: bench/render/gpu_startup.sh BUILD_DIR [RUNS]
set -euo pipefail
build=${1:-build/bench}
runs=${2:-20}
exe="$build/velmora"
detect="$build/bench/render/gpu_detect_cost"

[ -x "$exe" ] || { echo "gpu_startup: $exe not found" >&2; exit 1; }
exe=$(cd "$(dirname "$exe")" && pwd)/$(basename "$exe")
missing=()
for tool in Xvfb hyperfine python3; do
  command -v "$tool" >/dev/null || missing+=("$tool")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "gpu_startup: skipped, not installed: ${missing[*]}"
  exit 0
fi

scratch=$(mktemp -d)
xvfb_pid=
cleanup() {
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  rm -rf "$scratch"
}
trap cleanup EXIT
export XDG_DATA_HOME="$scratch/data" HOME="$scratch/home"
mkdir -p "$HOME" "$XDG_DATA_HOME"

game="$scratch/game"
mkdir -p "$game"
python3 - "$game/startup.png" <<'PY'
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
PY
printf '[WINDOWS]\nWIDTH=800\nHEIGHT=600\nBOOT=main.iet\nCHARSET=UTF-8\nSAVEPATH=save\n' \
  >"$game/system.ini"
cat >"$game/main.iet" <<'IET'
*start
[lyc id="bg" file="startup.png"]
[flip]
[lytween id="bg" param="alpha" from="255" to="255" time="10" sync="1"]
[exit]
IET

# -noreset keeps the server from starting over each time its last client leaves.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$scratch/display" \
  2>"$scratch/xvfb.log" &
xvfb_pid=$!
for ((i = 0; i < 100; i++)); do
  [ -s "$scratch/display" ] && break
  sleep 0.05
done
[ -s "$scratch/display" ] || { echo "gpu_startup: Xvfb did not start" >&2; exit 1; }
DISPLAY=":$(tr -d '\n' <"$scratch/display")"
export DISPLAY

# Every command goes through env, so each pays the same extra exec.
default_cmd="env '$exe' '$game'"
gpu_cmd="env VELMORA_FORCE_GPU=1 '$exe' '$game'"
software_cmd="env '$exe' '$game' -fsr"
for command in "$default_cmd" "$gpu_cmd" "$software_cmd"; do
  if ! eval "$command" >"$scratch/check.log" 2>&1; then
    echo "gpu_startup: this run fails: $command" >&2
    cat "$scratch/check.log" >&2
    exit 1
  fi
done

hyperfine -N --style none --warmup 3 --runs "$runs" --export-json "$scratch/startup.json" \
  -n default "$default_cmd" -n gpu "$gpu_cmd" -n software "$software_cmd" >/dev/null
python3 - "$scratch/startup.json" "$runs" <<'PY'
import json, sys
results = {r["command"]: r for r in json.load(open(sys.argv[1]))["results"]}
ms = {name: r["median"] * 1000 for name, r in results.items()}
print("gpu_startup: windowed start-up to exit, median of %s runs under Xvfb" % sys.argv[2])
print("  default (software on llvmpipe): %7.1f ms" % ms["default"])
print("  VELMORA_FORCE_GPU=1 (GPU):      %7.1f ms" % ms["gpu"])
print("  -fsr (software, no OpenGL):     %7.1f ms" % ms["software"])
print("  cost of the llvmpipe check (default - fsr): %.1f ms" % (ms["default"] - ms["software"]))
PY

if [ ! -x "$detect" ]; then
  echo "gpu_startup: steps of the check skipped, $detect not built"
  exit 0
fi
for ((i = 0; i < runs; i++)); do "$detect"; done >"$scratch/detect.txt"
python3 - "$scratch/detect.txt" <<'PY'
import statistics, sys
steps = {}
name = ""
for line in open(sys.argv[1]):
    words = line.split()
    for key, value in zip(words[0:12:2], words[1:12:2]):
        steps.setdefault(key, []).append(float(value))
    name = " ".join(words[12:])
m = {key: statistics.median(values) for key, values in steps.items()}
print("gpu_detect_cost: medians of %d cold processes (%s)" % (len(steps["context"]), name))
print("  window without OpenGL:       %7.1f ms" % m["plain_window"])
print("  window with an OpenGL visual: %6.1f ms (the driver is loaded here)" % m["gl_window"])
print("  context:                     %7.1f ms" % m["context"])
print("  GL_RENDERER string:          %7.3f ms" % m["renderer_string"])
print("  whole GPU renderer after it: %7.1f ms (made only when the GPU renderer is used)"
      % m["gpu_renderer"])
PY
