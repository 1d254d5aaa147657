#!/usr/bin/env bash
# Frame times of the software and the GPU renderer for eight full-screen layers, in one run,
# and their ratio. Without a display it runs on a virtual X server (xvfb-run), where the GPU
# renderer draws with Mesa's llvmpipe on the CPU; with a real GPU and vertical sync a frame
# is bound by the display's refresh instead.
# Usage: bench/render/gpu_vs_software.sh BUILD_DIR
set -euo pipefail
build=${1:-build/bench}
exe="$build/bench/render/gpu_vs_software_bench"
[ -x "$exe" ] || { echo "gpu_vs_software: $exe not found" >&2; exit 1; }
run=("$exe")
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  command -v xvfb-run >/dev/null || { echo "gpu_vs_software: skipped, no display and no xvfb-run"; exit 0; }
  run=(xvfb-run -a -s "-screen 0 1920x1080x24" "$exe")
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
"${run[@]}" --benchmark_format=json --benchmark_out="$scratch/frames.json" \
  --benchmark_out_format=json >/dev/null
python3 - "$scratch/frames.json" <<'PY'
import json, sys
runs = {}
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    parts = b["name"].split("/")
    if "error_message" not in b and len(parts) > 1:
        runs[(parts[0], parts[1])] = b
for kind, arg in (("with alpha", "0"), ("opaque", "1")):
    soft = runs.get(("BM_SoftwareFrame", "opaque:" + arg))
    gpu = runs.get(("BM_GpuFrame", "opaque:" + arg))
    print("8 full-screen layers %s:" % kind)
    if soft:
        print("  software renderer: %7.2f ms per frame" % soft["real_time"])
    if gpu:
        print("  GPU renderer:      %7.2f ms per frame (%s)" % (gpu["real_time"], gpu.get("label", "")))
    if soft and gpu:
        print("  GPU / software: %.2f (target <= 1.00 on llvmpipe): %s"
              % (gpu["real_time"] / soft["real_time"], "met" if gpu["real_time"] <= soft["real_time"] else "missed"))
PY
