#!/bin/sh
# Density grids of one generated model (3 states, 32 components, 39
# dimensions, 256 grid points), computed by Zorvel and by the numpy script,
# one after the other on the same core; prints both processor times (the
# best of repeated runs, so that other load on the machine counts least) and
# the ratio.
#
#   bench/analysis/compare.sh [BUILD_DIR]     (default: build/release, which
#   needs -DZORVEL_BUILD_BENCH=ON and the target analysis_grid_bench built)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build/release}
bench=$build/bench/analysis/analysis_grid_bench
cli=$build/tools/zorvel-cli
python=/usr/bin/python3
[ -x "$python" ] || python=python3
[ -x "$bench" ] || { echo "compare.sh: $bench not built" >&2; exit 2; }

pin=""
command -v taskset >/dev/null 2>&1 && pin="taskset -c 0"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
model=$work/hmmdefs
"$python" "$here/grid_numpy.py" generate "$model"

$pin "$bench" --file="$model" --benchmark_filter='^BM_ComputeGrid$' \
    --benchmark_min_time=0.3 --benchmark_repetitions=5 --benchmark_format=json > "$work/zorvel.json"
check=""
if [ -x "$cli" ] && "$cli" grid "$model" > "$work/grid.json"; then
    check="--check $work/grid.json"
fi
# shellcheck disable=SC2086
$pin "$python" "$here/grid_numpy.py" time "$model" $check > "$work/numpy.json"

"$python" - "$work/zorvel.json" "$work/numpy.json" <<'PY'
import json, sys
runs = [b for b in json.load(open(sys.argv[1]))["benchmarks"] if b.get("run_type") == "iteration"]
z = min(runs, key=lambda b: b["cpu_time"])
n = json.load(open(sys.argv[2]))
zs = z["cpu_time"] * {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[z["time_unit"]]
print("densities per grid computation: %d" % n["densities"])
print("zorvel (%s): %9.3f ms  %6.2f ns per density" % (z.get("label", ""), zs * 1e3, zs * 1e9 / n["densities"]))
print("numpy         : %9.3f ms  %6.2f ns per density" % (n["seconds"] * 1e3, n["ns_per_density"]))
print("ratio numpy / zorvel: %.1f" % (n["seconds"] / zs))
if "max_relative_difference" in n:
    print("numpy against zorvel-cli grid: largest relative difference %.3g, %d index differences"
          % (n["max_relative_difference"], n["index_differences"]))
PY
