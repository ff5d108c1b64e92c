#!/usr/bin/env bash
# Checks that code names every string, command and control by its generated id (StrId::,
# CmdId::, CtrlId:: from core/resources/*.tsv), never by a bare number. Looks at the .cpp and .h
# files of the code folders (the tables in core/resources/ are the data and are not checked) and
# reports, with file and line:
#   - a number in the command ranges (32xxx-33xxx, 57xxx-59xxx, 61xxx), in code or comments;
#   - a literal number as the text, command, dialog or control argument of the calls that take
#     one (ShowMessage(142, ...), AskYesNo(N, RunCommand(N), Wire(N, SetControlId(w, N), ...);
#   - a constant that stands for a text (constexpr int kFooText = 106; enum { kTextBar = 142 })
#     with a number of the string table.
# Exits 1 when it finds one; the allow-list below names the few numbers that are no ids.
# Usage: idliterals.sh SOURCE_DIR
set -euo pipefail
cd "${1:?usage: idliterals.sh SOURCE_DIR}"

FOLDERS=(core shell tools app bench)

# path|extended regular expression of the line: findings that are no ids.
ALLOWED=(
    # RTF \uN takes a signed 16-bit number; -32768 is its lower end, not a command.
    'core/richtext/rtfreader.cpp|n >= -32768'
)

allowed() {  # allowed FILE LINE_TEXT
    local entry
    for entry in "${ALLOWED[@]}"; do
        [ "${entry%%|*}" = "$1" ] && grep -qE -- "${entry#*|}" <<<"$2" && return 0
    done
    return 1
}

files=()
while IFS= read -r -d '' f; do
    case "$f" in core/resources/*) continue ;; esac
    files+=("$f")
done < <(find "${FOLDERS[@]}" \( -name '*.cpp' -o -name '*.h' \) -print0 2>/dev/null | sort -z)
[ ${#files[@]} -gt 0 ] || { echo "idliterals.sh: no source files under ${FOLDERS[*]}" >&2; exit 2; }

# The numbers of the string table, as one alternation.
strings=$(awk -F'\t' '!/^#/ && NF > 1 { printf "%s%s", sep, $1; sep = "|" }' core/resources/strings.tsv)
[ -n "$strings" ] || { echo "idliterals.sh: no numbers in core/resources/strings.tsv" >&2; exit 2; }

INT='-?[0-9]+\b'
ARG='[^(),]+'     # one simple argument before the number
patterns=(
    # command numbers anywhere
    '(^|[^0-9A-Za-z_.])(3[23][0-9]{3}|5[7-9][0-9]{3}|61[0-9]{3})([^0-9A-Za-z_]|$)'
    # the text, command or dialog as the first argument
    "\\b(ShowMessage|Message|AskYesNo|AskYesNoCancel|AskPassword|ProgressOpen|Warn|Shown|Text|Format|Has|CommandCaption|Run|RunCommand|RunDateCommand|Wire|WireDiary|SetHandler|SetUpdate|SetIgnored|Update|Action|Handler|UpdateRule|SetBarVisible|IsBarVisible|DialogCaption|ControlCaption)\\s*\\(\\s*${INT}"
    # the text, dialog or control as the second argument
    "\\b(ShowFieldError|ShownSince|MakeOkCancel|MakeFolderRow|MakeRadioGroup|ControlCaption|SetControlId|DateField|FindControl\\s*<[^<>]*>)\\s*\\(${ARG},\\s*${INT}"
    # a constant for a text
    "\\b(constexpr\\s+int\\s+)?k[A-Za-z0-9_]*(Text|Title|Message|Msg|Question|Caption|Str)[A-Za-z0-9_]*\\s*=\\s*(${strings})\\s*[,;}]"
)

status=0
while IFS= read -r hit; do
    file=${hit%%:*}
    rest=${hit#*:}
    text=${rest#*:}
    allowed "$file" "$text" && continue
    echo "$hit"
    status=1
done < <(for pattern in "${patterns[@]}"; do grep -nHE -- "$pattern" "${files[@]}" || true; done |
         sort -t: -k1,1 -k2,2n -u)
if [ $status -ne 0 ]; then
    echo "bare string, command or control numbers above: use the generated names (StrId::, CmdId::,"
    echo "CtrlId:: from core/resources/stringids.h, commandids.h, controlids.h)"
fi
exit $status
