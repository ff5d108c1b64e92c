#!/usr/bin/env bash
# Builds the benchmarks (Release, in build-bench), generates the ten-year store once and
# measures it.
#
#   bash bench/run.sh [lumivane-bench options, e.g. --runs 7 --cold]
#
# LUMIVANE_BENCH_STORE chooses another store path (default /tmp/lumivane-bench/LumVan42.dat);
# a missing store is generated with seed 42 at scale 1.0 (about 1.5 GB, a few minutes).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-bench
store=${LUMIVANE_BENCH_STORE:-/tmp/lumivane-bench/LumVan42.dat}

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLUMIVANE_BUILD_TESTS=OFF >/dev/null
ninja -C "$build" -j2 lumivane-bench-gen lumivane-bench

# Space in MB on the store's file system.
free_mb() { df -Pm "$1" | awk 'NR == 2 { print $4 }'; }

mkdir -p "$(dirname "$store")"
if [ ! -f "$store" ]; then
    # The store, and room for the copies the benchmark makes one at a time.
    if [ "$(free_mb "$(dirname "$store")")" -lt 4096 ]; then
        echo "need 4 GB free beside $store (df -h $(dirname "$store"))" >&2
        exit 1
    fi
    "$build/bench/lumivane-bench-gen" "$store" --seed 42 --scale 1.0
fi
if [ "$(free_mb "$(dirname "$store")")" -lt 2048 ]; then
    echo "need 2 GB free beside $store for the benchmark's copies" >&2
    exit 1
fi
"$build/bench/lumivane-bench" "$store" "$@"
bash "$root/bench/syscalls.sh" "$store" "$build/bench/lumivane-bench"
