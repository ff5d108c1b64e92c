#!/usr/bin/env bash
# Makes doc/screenshot-main-window.png, the README's picture of the main window: a small store
# written by lumivane-cli in a temporary data folder, the program started on it under Xvfb, and
# the main window grabbed once it has drawn. Needs a build in build/ (bash lumivane.sh test or
# cmake --build build) and xvfb-run, xdotool and ImageMagick's import (packages xvfb, xdotool,
# imagemagick).
# Usage: doc/screenshot.sh [BUILD_DIR [OUTPUT.png]]
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:-build}" && pwd)
output=$(realpath -m "${2:-doc/screenshot-main-window.png}")
for tool in xvfb-run xdotool import; do
    command -v "$tool" >/dev/null || { echo "screenshot.sh needs $tool" >&2; exit 1; }
done

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/data/Lumivane" "$scratch/config" "$scratch/runtime"
chmod 700 "$scratch/runtime"

# A few days of this month, so that the sidebar marks them and the window opens on one.
cli=$build/tools/lumivane-cli
store=$scratch/data/Lumivane/LumVan42.dat
"$cli" new "$store" >/dev/null
month=$(date +%Y-%m)
today=$(date +%Y-%m-%d)
put() {  # put DATE TITLE WEATHER BODY
    printf '%s\n' "$4" >"$scratch/body.txt"
    "$cli" put "$store" "$1" --title "$2" --weather "$3" --body-file "$scratch/body.txt" >/dev/null
}
put "$month-01" "月初めの買い物" "晴れ" "駅前の本屋で新しい手帳を買った。"
put "$month-03" "図書館" "くもり" "借りていた本を返して、写真集を二冊借りた。"
put "$month-07" "友人と夕食" "雨" "久しぶりに会って、近所の定食屋でゆっくり話した。"
put "$today" "散歩" "晴れ" "$(printf '%s\n' "朝、川沿いを一時間ほど歩いた。" "空気が澄んでいて、遠くの山まで見えた。" "" "午後は部屋の片付け。夜は日記を書いて早めに寝る。")"
"$cli" put "$store" "$month" --title "今月のメモ" >/dev/null

export XDG_DATA_HOME=$scratch/data XDG_CONFIG_HOME=$scratch/config XDG_RUNTIME_DIR=$scratch/runtime
xvfb-run -a -s "-screen 0 1280x900x24" bash -c '
    set -euo pipefail
    "$1" & pid=$!
    for _ in $(seq 100); do
        win=$(xdotool search --onlyvisible --name "ルミヴェイン" 2>/dev/null | head -n1) && [ -n "$win" ] && break
        sleep 0.1
    done
    [ -n "${win:-}" ] || { echo "no main window" >&2; kill $pid; exit 1; }
    # The questions of a first start (plain-text mode and the like) are answered No.
    for _ in $(seq 5); do
        sleep 1
        other=$(xdotool search --onlyvisible --pid $pid 2>/dev/null | grep -vx "$win" | head -n1) || true
        [ -n "$other" ] || break
        xdotool windowfocus --sync "$other" key alt+n
    done
    xdotool windowsize --sync "$win" 1100 720 windowmove --sync "$win" 0 0
    sleep 2  # the first paint of the sidebar and the diary page
    import -window "$win" "$2"
    [ -z "${ROOTSHOT:-}" ] || import -window root "$ROOTSHOT"
    kill $pid
    wait $pid || true
' screenshot "$build/app/lumivane" "$output"
echo "wrote $output"
