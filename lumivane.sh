#!/usr/bin/env bash
# One entry point for a fresh Debian 12 machine:
#   bash lumivane.sh run    installs what is missing, builds, starts the program
#   bash lumivane.sh test   installs what is missing, builds, runs every test
#                           (normal build, then the address/undefined sanitizer build)
set -euo pipefail
cd "$(dirname "$0")"

# What the build and the tests use; xvfb and xauth let `run` start under xvfb-run on a machine
# without a display; ccache makes rebuilds in another clone or build folder cheap; libexiv2
# copies picture metadata, and Qt's image format plugins decode WebP (and TIFF); libdeflate
# inflates whole zlib streams in memory faster than zlib (which stays the reference).
PACKAGES=(cmake g++ pkg-config ninja-build ccache qt6-base-dev qt6-base-dev-tools zlib1g-dev
          libssl-dev libxcb1-dev libgtest-dev libgmock-dev xvfb xauth fonts-noto-cjk qt6-translations-l10n
          libexiv2-dev qt6-image-formats-plugins libdeflate-dev
          # the installation and package checks: menu entry and AppStream validators, the
          # Debian package tools cpack uses (dpkg-shlibdeps, file)
          desktop-file-utils appstream dpkg-dev file
)

install_packages() {
    local missing=()
    for p in "${PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    if [ ${#missing[@]} -gt 0 ]; then
        local sudo=""
        [ "$(id -u)" -eq 0 ] || sudo="sudo"
        $sudo apt-get update -qq
        DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
    fi
}

build() {  # build DIR [cmake options...]
    local dir=$1
    shift
    cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
    cmake --build "$dir" -j"$(nproc)"
}

case "${1:-}" in
    run)
        install_packages
        build build -DCMAKE_BUILD_TYPE=RelWithDebInfo
        exec build/app/lumivane
        ;;
    test)
        install_packages
        build build -DCMAKE_BUILD_TYPE=RelWithDebInfo
        (cd build && ctest --output-on-failure -j"$(nproc)")
        build build-asan -DCMAKE_BUILD_TYPE=Debug -DLUMIVANE_SANITIZE=ON -DLUMIVANE_BUILD_BENCH=OFF
        (cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
            ctest --output-on-failure -j"$(nproc)")
        ;;
    *)
        echo "usage: bash lumivane.sh run|test" >&2
        exit 2
        ;;
esac
