#!/usr/bin/env bash
# Runs the fuzz targets one after the other, each for a given time (or until a given number
# of executions), under libFuzzer with AddressSanitizer and UndefinedBehaviorSanitizer.
#
#   tests/fuzz/run.sh [-t SECONDS] [-r RUNS] [-b BUILD-FOLDER] [-w WORK-FOLDER] [TARGET...]
#
# Needs clang and libFuzzer's runtime (Debian: libclang-rt-<version>-dev, here
# libclang-rt-14-dev, which the clang package pulls in).
#
# Builds the fuzz programs first (clang, -DLUMIVANE_FUZZ=ON) in BUILD-FOLDER (default
# build-fuzz). Each target starts from its corpus in tests/fuzz/corpus/<target>, copied to
# WORK-FOLDER/<target> (default a folder under /tmp) so that the inputs a run adds do not
# land in the repository; findings go to WORK-FOLDER/<target>-findings/. One process, one
# job: the machine is shared. Without TARGET names, every target runs. Prints the
# executions and findings per target at the end; exits 1 when any target found something.
set -euo pipefail

seconds=60
runs=-1
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build="$root/build-fuzz"
work="${TMPDIR:-/tmp}/lumivane-fuzz-$(id -un)"
while getopts "t:r:b:w:" opt; do
    case $opt in
        t) seconds=$OPTARG ;;
        r) runs=$OPTARG ;;
        b) build=$OPTARG ;;
        w) work=$OPTARG ;;
        *) sed -n '2,16p' "$0"; exit 2 ;;
    esac
done
shift $((OPTIND - 1))
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    targets=(store richtext holiday settings importtext oldstore convertchannel)
fi

if [ ! -f "$build/build.ninja" ]; then
    CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMIVANE_FUZZ=ON
fi
cmake --build "$build" -j2 --target "${targets[@]/#/fuzz_}"

# Inputs larger than this are not tried (a store of this size holds every record kind).
declare -A maxlen=([store]=65536 [oldstore]=65536 [convertchannel]=1100 [richtext]=16384)
mkdir -p "$work"
summary=()
failed=0
for t in "${targets[@]}"; do
    corpus="$work/$t"
    findings="$work/$t-findings"
    mkdir -p "$corpus" "$findings"
    cp -n "$here/corpus/$t/"* "$corpus/" 2>/dev/null || true
    args=(-max_total_time="$seconds" -runs="$runs" -print_final_stats=1 -timeout=10 -rss_limit_mb=2048
          -artifact_prefix="$findings/" -max_len="${maxlen[$t]:-8192}")
    [ -f "$here/dict/$t.dict" ] && args+=(-dict="$here/dict/$t.dict")
    log="$work/$t.log"
    echo "== $t: ${seconds}s or $runs runs, log $log"
    # The holiday target writes its rule file per input; the shared memory folder keeps
    # that off the disk.
    set +e
    "$build/tests/fuzz/fuzz_$t" "${args[@]}" "$corpus" > "$log" 2>&1 &
    pid=$!
    wait $pid
    rc=$?
    rm -f "/dev/shm/lumivane-holiday-fuzz-$pid.xml" "${TMPDIR:-/tmp}/lumivane-holiday-fuzz-$pid.xml"
    set -e
    execs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' | tail -1)
    found=$(find "$findings" -type f | wc -l)
    [ "$rc" -ne 0 ] && failed=1
    summary+=("$(printf '%-15s executions %12s  findings %3s  exit %s' "$t" "${execs:-?}" "$found" "$rc")")
done
printf '%s\n' "${summary[@]}"
exit $failed
