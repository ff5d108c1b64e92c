#!/usr/bin/env bash
# Tests cmake/GenerateIds.cmake on small tables: the names it declares for each kind of table,
# and the rows it refuses (the build then fails): a missing or invalid name, a name or number
# given twice, a control of a dialog that is not in the table, a control name that would clash
# with a dialog's. Prints what went wrong and exits 1 on the first failure.
# Usage: idgenerator.sh CMAKE_COMMAND SOURCE_DIR
set -euo pipefail
CMAKE=${1:?usage: idgenerator.sh CMAKE_COMMAND SOURCE_DIR}
SCRIPT=${2:?usage: idgenerator.sh CMAKE_COMMAND SOURCE_DIR}/cmake/GenerateIds.cmake
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

fail() { echo "FAILED: $*"; exit 1; }

# generate KIND TABLE_TEXT -> runs the generator on the text; output in $WORK/out.h and $WORK/log
generate() {
    printf '%b' "$2" >"$WORK/table.tsv"
    "$CMAKE" -DKIND="$1" -DINPUT="$WORK/table.tsv" -DOUTPUT="$WORK/out.h" -P "$SCRIPT" >"$WORK/log" 2>&1
}

expect_line() {  # expect_line CASE LINE: the header holds LINE exactly
    grep -qxF -- "$2" "$WORK/out.h" || { cat "$WORK/out.h"; fail "$1: no line '$2'"; }
}

refuse() {  # refuse CASE KIND TABLE_TEXT MESSAGE: the generator fails and says MESSAGE
    rm -f "$WORK/out.h"
    if generate "$2" "$3"; then fail "$1: accepted"; fi
    grep -qF -- "$4" "$WORK/log" || { cat "$WORK/log"; fail "$1: no message '$4'"; }
    [ ! -e "$WORK/out.h" ] || fail "$1: wrote a header"
}

# --- strings: name = number, the text as the comment; escapes and ';' stay as they are ------
generate strings '# comment\n123\tDiskFull\tこれ以上書き込めません。\n226\tStoreTooLarge\t大きすぎます。\\n保存;失敗\n9\tTrailing\tends in \\\\\n' ||
    { cat "$WORK/log"; fail "strings: refused a good table"; }
expect_line strings 'namespace StrId {'
expect_line strings 'inline constexpr int DiskFull = 123;  // これ以上書き込めません。'
expect_line strings 'inline constexpr int StoreTooLarge = 226;  // 大きすぎます。\n保存;失敗'
# A comment that ended in a backslash would continue onto the next line.
expect_line strings 'inline constexpr int Trailing = 9;  // ends in'
stamp=$(stat -c %y "$WORK/out.h")
sleep 1
generate strings '# comment\n123\tDiskFull\tこれ以上書き込めません。\n226\tStoreTooLarge\t大きすぎます。\\n保存;失敗\n9\tTrailing\tends in \\\\\n'
[ "$(stat -c %y "$WORK/out.h")" = "$stamp" ] ||
    fail "strings: an unchanged header was written again (everything would recompile)"

refuse "string without a name" strings '101\tOLE の初期化に失敗しました。\n' 'expected NUMBER, NAME'
refuse "name in lower case" strings '101\toleFailed\tOLE\n' "'oleFailed' is not a valid name"
refuse "name with a space" strings '101\tOle Failed\tOLE\n' "'Ole Failed' is not a valid name"
refuse "empty name" strings '101\t\tOLE\n' "'' is not a valid name"
refuse "name twice" strings '101\tFailed\ta\n102\tFailed\tb\n' "name 'Failed' is already used on line 1"
refuse "number twice" strings '101\tFailed\ta\n101\tOther\tb\n' 'number 101 is already listed on line 1'
refuse "number that is none" strings 'x1\tFailed\ta\n' "'x1' is not a number"

# --- commands: the caption as the comment, else the note -------------------------------------
generate commands '32806\tOpenToday\t今日の日記を開く(&T)\\tCtrl+T\tCtrl+T\t\topen today\n32768\tKeyEscape\t\tEsc\t\taccelerator only; no handler\n' ||
    { cat "$WORK/log"; fail "commands: refused a good table"; }
expect_line commands 'namespace CmdId {'
expect_line commands 'inline constexpr int OpenToday = 32806;  // 今日の日記を開く(&T)\tCtrl+T'
expect_line commands 'inline constexpr int KeyEscape = 32768;  // accelerator only; no handler'
refuse "command name twice" commands '1\tA\t\t\t\tx\n2\tA\t\t\t\ty\n' "name 'A' is already used"

# --- controls: dialogs, their namespaces, shared names, main-window controls -----------------
controls='151\tPassword\tdialog\tパスワード入力\tnote\t\n'
controls+='155\tPasswordChange\tdialog\tパスワードの変更\tnote\t\n'
controls+='1\tOk\tcontrol\tOK\tbutton\t151\n2\tCancel\tcontrol\tキャンセル\tbutton\t151\n'
controls+='1\tOk\tcontrol\tOK\tbutton\t155\n2\tCancel\tcontrol\tキャンセル\tbutton\t155\n'
controls+='1030\tPassword\tcontrol\t\tpassword edit\t151\n1030\tNew\tcontrol\t新パスワード\tedit\t155\n'
controls+='-1\tLabel\tcontrol\tパスワード\tlabel\t151\n-1\tLabel\tcontrol\t現在\tlabel\t155\n'
controls+='4\tBrowse\tcontrol\t参照\tbutton\t151\n6\tBrowse\tcontrol\t参照\tbutton\t155\n'
controls+='59393\tStatusBar\tcontrol\t\tstatus bar (hidden)\t\n'
generate controls "$controls" || { cat "$WORK/log"; fail "controls: refused a good table"; }
expect_line controls 'namespace CtrlId {'
expect_line controls 'namespace Dialog {'
expect_line controls 'inline constexpr int Password = 151;  // パスワード入力'
expect_line controls 'inline constexpr int StatusBar = 59393;  // status bar (hidden)'
expect_line controls 'namespace Password {'
expect_line controls 'inline constexpr int Password = 1030;  // password edit'
expect_line controls 'namespace PasswordChange {'
expect_line controls 'inline constexpr int New = 1030;  // 新パスワード'
# Names that mean one number in every dialog are declared once more in CtrlId itself ...
expect_line controls 'inline constexpr int Ok = 1;'
expect_line controls 'inline constexpr int Cancel = 2;'
expect_line controls 'inline constexpr int Label = -1;'
# ... a name with different numbers in different dialogs only in the dialogs' namespaces.
expect_line controls 'inline constexpr int Browse = 4;  // 参照'
grep -qF 'inline constexpr int Browse = 6;  // 参照' "$WORK/out.h" || fail "controls: Browse of dialog 155 missing"
[ "$(grep -c 'int Browse' "$WORK/out.h")" = 2 ] || fail "controls: Browse declared outside its dialogs"

refuse "control name twice in a dialog" controls '151\tPassword\tdialog\tx\tn\t\n1\tOk\tcontrol\tOK\tb\t151\n2\tOk\tcontrol\tX\tb\t151\n' "name 'Ok' is already used"
refuse "control number twice in a dialog" controls '151\tPassword\tdialog\tx\tn\t\n1\tOk\tcontrol\tOK\tb\t151\n1\tAgain\tcontrol\tX\tb\t151\n' 'control 1 of dialog 151 is already listed'
refuse "control of an unknown dialog" controls '1\tOk\tcontrol\tOK\tb\t999\n' 'dialog 999 is not in the table'
refuse "dialog name twice" controls '151\tSame\tdialog\tx\tn\t\n155\tSame\tdialog\ty\tn\t\n' "name 'Same' is already used"
refuse "main-window control named like a dialog" controls '151\tPassword\tdialog\tx\tn\t\n59393\tPassword\tcontrol\t\tbar\t\n' "name 'Password' is already used"
refuse "dialog named Dialog" controls '151\tDialog\tdialog\tx\tn\t\n' "name 'Dialog' is already used"
refuse "unknown kind" controls '151\tPassword\twindow\tx\tn\t\n' "unknown KIND 'window'"
refuse "control row without its dialog column" controls '151\tPassword\tdialog\tx\tn\t\n1\tOk\tcontrol\tOK\tb\n' 'expected NUMBER, NAME, KIND, CAPTION, NOTE and DIALOG'

echo "GenerateIds.cmake: all cases passed"
