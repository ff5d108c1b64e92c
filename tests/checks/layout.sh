#!/usr/bin/env bash
# Checks that includes only run down the layers: a folder includes headers of the folders it
# is allowed to use (those its library links, directly or through another), never of a folder
# above it. The headless core never includes Qt Gui or Widgets headers. Prints each offending
# include and exits 1 when there is one.
# Usage: layout.sh SOURCE_DIR
set -euo pipefail
cd "${1:?usage: layout.sh SOURCE_DIR}"

# folder -> the folders whose headers it may include (besides its own)
declare -A allowed=(
    [core/resources]=""
    [core/store]="core/resources"
    [core/settings]="core/store core/resources"
    [core/calendar]="core/settings core/store core/resources"
    [core/richtext]="core/store core/resources"
    [core/search]="core/richtext core/store core/resources"
    [core/maintenance]="core/store core/resources"
    [core/migration]="core/maintenance core/settings core/store core/resources"
    [core/state]="core/migration core/maintenance core/calendar core/settings core/store core/resources"
    [core/pictures]="core/store core/resources"
    [shell/common]="core"
    [shell/bars]="shell/common core"
    [shell/dialogs]="shell/common core"
    [shell/diary]="shell/dialogs shell/common core"
    [shell/sidebar]="shell/dialogs shell/common core"
    [shell/frame]="shell core"
    [tools]="core"
    [app]="shell core"
)

status=0
for folder in "${!allowed[@]}"; do
    [ -d "$folder" ] || continue
    while IFS= read -r line; do
        file=${line%%:*}
        inc=$(sed -E 's/.*#include "([^"]+)".*/\1/' <<<"$line")
        case "$inc" in
            */*) ;;
            *) continue ;;  # generated headers (build settings, ids)
        esac
        inc_folder=${inc%/*}
        [ "$inc_folder" = "${file%/*}" ] && continue
        ok=0
        for a in ${allowed[$folder]}; do
            case "$inc_folder/" in "$a"/*) ok=1 ;; esac
        done
        if [ $ok -eq 0 ]; then
            echo "$file: includes $inc, which $folder must not use"
            status=1
        fi
    done < <(grep -rnE '^#include "' --include='*.h' --include='*.cpp' "$folder" | sed -E 's/:[0-9]+:/:/' || true)
done

# The core stays headless; the picture library beside it (core/pictures) is where Qt Gui's
# QImage works, and nothing in the core includes it.
if grep -rnE '^#include <Qt(Gui|Widgets|PrintSupport)|^#include <Q(Widget|Image|Pixmap|Painter|Color|Font|Application|Action)\b' \
        --include='*.h' --include='*.cpp' --exclude-dir=pictures core; then
    echo "the headless core includes Qt Gui or Widgets headers (above)"
    status=1
fi
exit $status
