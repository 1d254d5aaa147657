#!/usr/bin/env bash
# Times a windowed start-up with each renderer choice; bench/startup_vs_onscripter.sh
# --renderers runs it on its game under its private X server (DISPLAY set), where OpenGL is
# Mesa's llvmpipe: the default (which turns llvmpipe down for the software renderer, and
# without a graphics device does not load OpenGL at all),
# VELMORA_FORCE_GPU=1 (the GPU renderer on llvmpipe) and -fsr (software without asking
# OpenGL at all). The default minus -fsr is what the check for a CPU rasteriser costs. Then
# the steps of that check, from gpu_detect_cost beside the program when it was built.
# Usage: bench/render/gpu_startup_choices.sh VELMORA GAME_DIR RUNS SCRATCH_DIR
set -euo pipefail
exe=$1
game=$2
runs=$3
scratch=$4
# shellcheck source=bench/lib/check_commands.sh
. "$(dirname "$0")/../lib/check_commands.sh"
detect="$(dirname "$exe")/bench/render/gpu_detect_cost"

# Every command goes through env, so each pays the same extra exec.
default_cmd="env '$exe' '$game'"
gpu_cmd="env VELMORA_FORCE_GPU=1 '$exe' '$game'"
software_cmd="env '$exe' '$game' -fsr"
check_commands gpu_startup_choices "$default_cmd" "$gpu_cmd" "$software_cmd"

hyperfine -N --style none --warmup 3 --runs "$runs" --export-json "$scratch/startup.json" \
  -n default "$default_cmd" -n gpu "$gpu_cmd" -n software "$software_cmd" >/dev/null
python3 - "$scratch/startup.json" "$runs" <<'PY'
import json, sys
results = {r["command"]: r for r in json.load(open(sys.argv[1]))["results"]}
ms = {name: r["median"] * 1000 for name, r in results.items()}
print("gpu_startup_choices: windowed start-up to exit, median of %s runs under Xvfb" % sys.argv[2])
print("  default choice:                 %7.1f ms" % ms["default"])
print("  VELMORA_FORCE_GPU=1 (GPU):      %7.1f ms" % ms["gpu"])
print("  -fsr (software, no OpenGL):     %7.1f ms" % ms["software"])
print("  cost of the renderer check (default - fsr): %.1f ms" % (ms["default"] - ms["software"]))
PY

if [ ! -x "$detect" ]; then
  echo "gpu_startup_choices: steps of the check skipped, $detect not built"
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
