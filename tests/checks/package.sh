#!/usr/bin/env bash
# Checks what the build folder installs and packages, without building anything:
#   package.sh install BUILD_DIR APP_ID   `cmake --install` into a scratch prefix: the files
#       that should be there are, the menu entry passes desktop-file-validate, the AppStream
#       metadata passes `appstreamcli validate`, and the installed programs run from there
#       (they find holiday.xml under the prefix, the program starts and creates its store).
#   package.sh deb BUILD_DIR APP_ID       `cpack -G DEB`: the package's control fields and
#       contents, then the package unpacked into a scratch root (dpkg -x) runs the same way.
# The program runs on Qt's offscreen platform with its data, settings and runtime folders in
# the scratch folder. Prints what is wrong and exits 1 on the first failure.
set -euo pipefail
mode=${1:?usage: package.sh install|deb BUILD_DIR APP_ID}
build=$(cd "${2:?build folder}" && pwd)
app_id=${3:?desktop id}

scratch=$(mktemp -d)
program_pid=
cleanup() {
    if [ -n "$program_pid" ]; then kill "$program_pid" 2>/dev/null || true; fi
    rm -rf "$scratch"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# The files every installation has, relative to the prefix.
expected_files() {
    cat <<LIST
bin/lumivane
bin/lumivane-cli
lib/lumivane/lumivane-cli-pictures.so
share/lumivane/holiday.xml
share/lumivane/help/index.html
share/applications/$app_id.desktop
share/metainfo/$app_id.metainfo.xml
share/icons/hicolor/scalable/apps/lumivane.svg
share/man/man1/lumivane-cli.1.gz
LIST
    for size in 16 22 24 32 48 64 128 256; do
        echo "share/icons/hicolor/${size}x${size}/apps/lumivane.png"
    done
}

# check_files PREFIX: every expected file is there, and nothing else is.
check_files() {
    local prefix=$1 missing=0 f
    while read -r f; do
        [ -f "$prefix/$f" ] || { echo "missing: $prefix/$f" >&2; missing=1; }
    done < <(expected_files)
    [ $missing -eq 0 ] || fail "files missing under $prefix"
    local unexpected
    unexpected=$(comm -13 <(expected_files | sort) <(cd "$prefix" && find . -type f | sed 's|^\./||' | sort))
    [ -z "$unexpected" ] || fail "unexpected files under $prefix: $unexpected"
    [ -x "$prefix/bin/lumivane" ] && [ -x "$prefix/bin/lumivane-cli" ] || fail "programs not executable"
}

# check_runs PREFIX: the installed programs find their files and the program makes its store.
check_runs() {
    local prefix=$1 home=$scratch/home-$RANDOM
    mkdir -p "$home/data" "$home/config" "$home/runtime"
    chmod 700 "$home/runtime"

    # holiday.xml comes from the prefix's share folder: nothing lies beside the installed tool.
    local holidays
    holidays=$("$prefix/bin/lumivane-cli" holidays 2026) || fail "lumivane-cli holidays failed from $prefix"
    grep -q "^2026-01-01" <<<"$holidays" || fail "lumivane-cli found no holidays under $prefix"
    "$prefix/bin/lumivane-cli" help put | grep -q "^usage: lumivane-cli .*put STORE DATE" \
        || fail "lumivane-cli help put"
    # The picture commands load the tool's picture module from the prefix: a picture (a BMP of
    # one pixel written here) is attached.
    local pictures=$home/pictures.dat
    "$prefix/bin/lumivane-cli" new "$pictures" >/dev/null || fail "lumivane-cli new under $prefix"
    printf '\x42\x4d\x3a\x00\x00\x00\x00\x00\x00\x00\x36\x00\x00\x00\x28\x00\x00\x00\x01\x00\x00\x00\x01\x00\x00\x00\x01\x00\x18\x00\x00\x00\x00\x00\x04\x00\x00\x00\x13\x0b\x00\x00\x13\x0b\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\xff\x00' \
        >"$home/dot.bmp"
    "$prefix/bin/lumivane-cli" attach "$pictures" 2024-04-01 "$home/dot.bmp" >/dev/null \
        || fail "lumivane-cli attach (the picture module) under $prefix"

    local store=$home/data/Lumivane/LumVan42.dat
    XDG_DATA_HOME=$home/data XDG_CONFIG_HOME=$home/config XDG_RUNTIME_DIR=$home/runtime \
        QT_QPA_PLATFORM=offscreen "$prefix/bin/lumivane" >"$home/out.txt" 2>&1 &
    program_pid=$!
    local waited=0
    until [ -s "$store" ]; do
        kill -0 "$program_pid" 2>/dev/null || { cat "$home/out.txt" >&2; fail "lumivane ended before making its store"; }
        [ $waited -lt 300 ] || fail "lumivane made no store in 30 s"
        sleep 0.1
        waited=$((waited + 1))
    done
    # Still running with the store made: the start-up is over. Closing it ends the test.
    sleep 1
    kill -0 "$program_pid" 2>/dev/null || { cat "$home/out.txt" >&2; fail "lumivane ended after making its store"; }
    kill "$program_pid"
    wait "$program_pid" 2>/dev/null || true
    program_pid=
    "$prefix/bin/lumivane-cli" check "$store" | grep -qx valid || fail "the store lumivane made is not valid"
}

case "$mode" in
    install)
        prefix=$scratch/prefix
        cmake --install "$build" --prefix "$prefix" >/dev/null
        check_files "$prefix"
        desktop-file-validate "$prefix/share/applications/$app_id.desktop" || fail "desktop-file-validate"
        grep -qx "Exec=lumivane" "$prefix/share/applications/$app_id.desktop" || fail "the menu entry does not start lumivane"
        appstreamcli validate --no-net "$prefix/share/metainfo/$app_id.metainfo.xml" || fail "appstreamcli validate"
        check_runs "$prefix"
        ;;
    deb)
        cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/pkg" >"$scratch/cpack.log" 2>&1 \
            || { cat "$scratch/cpack.log" >&2; fail "cpack -G DEB"; }
        deb=$(ls "$scratch"/pkg/lumivane_*.deb)
        info=$(dpkg-deb --info "$deb")
        grep -qx " Package: lumivane" <<<"$info" || fail "package name: $info"
        grep -q "^ Architecture: $(dpkg --print-architecture)$" <<<"$info" || fail "architecture: $info"
        depends=$(sed -n 's/^ Depends: //p' <<<"$info")
        depend_names=$(sed 's/, /\n/g' <<<"$depends" | awk '{print $1}')
        # The libraries the programs link, as dpkg-shlibdeps names their packages.
        for package in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 \
                       libqt6printsupport6 libssl3 zlib1g libxcb1; do
            grep -qxF "$package" <<<"$depend_names" || fail "Depends lacks $package: $depends"
        done
        # Nothing of the program speaks over a network: starting it loads no network library.
        if grep -qxF libqt6network6 <<<"$depend_names"; then fail "Depends names libqt6network6: $depends"; fi
        # Unpacked into a scratch root, the package's files lie under usr/.
        contents=$(dpkg-deb --contents "$deb" | awk '{print $6}' | sed 's|^\./||')
        while read -r f; do
            grep -qx "usr/$f" <<<"$contents" || fail "the package lacks usr/$f"
        done < <(expected_files)
        dpkg-deb -x "$deb" "$scratch/root"
        check_files "$scratch/root/usr"
        # Stripped: no debugging sections in the programs.
        if readelf -S "$scratch/root/usr/bin/lumivane" | grep -q '\.debug_'; then fail "lumivane is not stripped"; fi
        check_runs "$scratch/root/usr"
        ;;
    *)
        fail "unknown mode $mode"
        ;;
esac
echo "ok: $mode"
