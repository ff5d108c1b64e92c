#!/usr/bin/env bash
# Counts the read system calls every store path makes on store files, how many of them
# ask for 24 bytes or fewer (a record header read on its own), and the sizes of all
# calls of 256 bytes or fewer.
#
#   bash bench/syscalls.sh [STORE] [BENCH]
#
# STORE defaults to /tmp/lumivane-bench/LumVan42.dat, BENCH to build-bench/bench/lumivane-bench.
# Each path runs once under strace (installed with apt-get when missing); only calls on
# the store file and on the benchmark's copies of it (*.dat beside it) are counted.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
store=$(realpath "${1:-/tmp/lumivane-bench/LumVan42.dat}")
bench=${2:-$root/build-bench/bench/lumivane-bench}
[ -f "$store" ] || { echo "no store at $store" >&2; exit 1; }
[ -x "$bench" ] || { echo "no benchmark at $bench (build it first: bash bench/run.sh)" >&2; exit 1; }

if ! command -v strace >/dev/null 2>&1; then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends strace >/dev/null
fi

dir=$(dirname "$store")
log=$(mktemp)
trap 'rm -f "$log"' EXIT
echo "read system calls on store files (strace, one run of each path):"
for what in open year bodies save attach; do
    strace -f -y -s 0 -qq -e trace=read,pread64 -o "$log" "$bench" "$store" --only "$what" >/dev/null
    awk -v dir="$dir" -v what="$what" '
        /(read|pread64)\(/ && index($0, "<" dir "/") && /\.dat>/ && / = [0-9]+$/ {
            calls++
            ret = $NF
            s = $0
            sub(/\) += [0-9]+$/, "", s)
            n = split(s, part, ", ")
            req = ($0 ~ /pread64\(/) ? part[n - 1] : part[n]
            if (req + 0 <= 24) tiny++
            if (req + 0 <= 256) sizes[req]++
            bytes += ret
        }
        END {
            list = ""
            for (k in sizes) list = list (list == "" ? "" : ", ") sizes[k] " x " k " B"
            printf "  %-7s %6d calls, %5d of 24 bytes or fewer, %.1f MB read; calls of 256 bytes or fewer: %s\n",
                   what ":", calls, tiny, bytes / 1048576, (list == "" ? "none" : list)
        }' "$log"
done
