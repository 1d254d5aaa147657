#!/usr/bin/env python3
"""Runs compose_bench and prints the composition ratios from the minimum CPU time of each
benchmark over its repetitions (the machine may be shared; the minimum is the least
disturbed figure). Usage: compose_ratios.py PATH/TO/compose_bench [REPETITIONS]"""
import json
import subprocess
import sys


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    reps = sys.argv[2] if len(sys.argv) > 2 else "10"
    out = subprocess.run(
        [sys.argv[1], "--benchmark_format=json", f"--benchmark_repetitions={reps}",
         "--benchmark_enable_random_interleaving=true"],
        check=True, capture_output=True, text=True).stdout
    times = {}
    for b in json.loads(out)["benchmarks"]:
        if b.get("run_type") == "iteration" and not b.get("error_occurred"):
            name = b["run_name"]
            times[name] = min(times.get(name, b["cpu_time"]), b["cpu_time"])
    for name in sorted(times):
        print(f"{name:34s} {times[name]:10.1f} us")

    def ratio(label, a, b):
        if a in times and b in times:
            print(f"{label:60s} {times[a] / times[b]:5.2f}")

    print()
    ratio("normal partial, AVX2 / pixman OVER solid mask", "BM_NormalPartial/2",
          "BM_PixmanOverSolidMask")
    ratio("normal partial, SSE2 / pixman OVER solid mask", "BM_NormalPartial/1",
          "BM_PixmanOverSolidMask")
    for floor in ("BM_MemoryFloor", "BM_MemoryFloorInPlace"):
        for blend in ("NormalFull", "NormalPartial", "Add", "Multiply", "Screen"):
            ratio(f"{blend}, AVX2 / {floor[3:]}", f"BM_{blend}/2", floor)
    if "BM_FrameEightLayers" in times:
        print(f"{'frame of 8 full-screen layers (ms)':60s} "
              f"{times['BM_FrameEightLayers'] / 1000:5.2f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
